// CString: a byte string of the host class library.
//
// Short texts (record ids, field ids, rendered values) live inside the object;
// longer ones on the class library's allocator, which raises
// CMemoryException* when it is out of memory.
#ifndef KTRAN_AFXSTR_H
#define KTRAN_AFXSTR_H

#include <cstdarg>

#include "KExport.h"
#include "afxmem.h"

class KTRANDB_EXPORT CString {
public:
    CString();
    CString(const char* psz);   // null gives the empty string
    CString(const CString& src);
    ~CString();

    CString& operator=(const CString& src);
    CString& operator=(const char* psz);
    CString& operator+=(const CString& src);
    CString& operator+=(const char* psz);
    CString& operator+=(char ch);

    operator const char*() const { return m_pchData; }
    const char* GetString() const { return m_pchData; }
    int GetLength() const { return m_nLength; }
    int IsEmpty() const { return m_nLength == 0; }
    void Empty();

    // printf-style formatting into the string.
    void Format(const char* pszFormat, ...);
    void FormatV(const char* pszFormat, va_list args);

    friend KTRANDB_EXPORT bool operator==(const CString& a, const CString& b);
    friend KTRANDB_EXPORT bool operator==(const CString& a, const char* b);
    friend KTRANDB_EXPORT bool operator==(const char* a, const CString& b);
    friend KTRANDB_EXPORT bool operator!=(const CString& a, const CString& b);
    friend KTRANDB_EXPORT bool operator!=(const CString& a, const char* b);
    friend KTRANDB_EXPORT bool operator!=(const char* a, const CString& b);

private:
    static constexpr int g_nInlineCapacity = 47;   // a 36-character id fits inside

    void Assign(const char* pch, int nLength);
    void Append(const char* pch, int nLength);
    void Reserve(int nCapacity);     // keeps the text; may raise

    char* m_pchData;
    int m_nLength;
    int m_nCapacity;                 // bytes usable for text, without the NUL
    char m_achInline[g_nInlineCapacity + 1];
};

KTRANDB_EXPORT CString operator+(const CString& a, const CString& b);
KTRANDB_EXPORT CString operator+(const CString& a, const char* b);

#endif
