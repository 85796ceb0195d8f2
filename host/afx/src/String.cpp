// CString: short texts inside the object, longer ones on the allocator.
//
// Every change that needs a bigger buffer allocates it before touching the
// old one, so a failed allocation leaves the string as it was; and the old
// buffer is released only after the new text has been copied, so a source
// inside the string itself stays readable.
#include "afxstr.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

const char* NonNull(const char* psz)
{
    return psz != nullptr ? psz : "";
}

int CheckedLength(std::size_t nLength)
{
    if (nLength > static_cast<std::size_t>(INT_MAX - 1))
        AfxThrowMemoryException();
    return static_cast<int>(nLength);
}

char* AllocBuffer(int nCapacity)
{
    return static_cast<char*>(AfxAllocMemory(static_cast<std::size_t>(nCapacity) + 1));
}

// A buffer of exactly nLength for the text at pch, which takes the place
// of the string's buffer only once the text is in it.
[[gnu::noinline]] void AssignToNewBuffer(char*& pchData, int& nCapacity, int& nTextLength, const char* pchInline,
                                         const char* pch, int nLength)
{
    char* pchNew = AllocBuffer(nLength);
    std::memcpy(pchNew, pch, static_cast<std::size_t>(nLength));
    pchNew[nLength] = '\0';
    if (pchData != pchInline)
        AfxFreeMemory(pchData);
    pchData = pchNew;
    nCapacity = nLength;
    nTextLength = nLength;
}

} // namespace

CString::CString()
    : m_pchData(m_achInline), m_nLength(0), m_nCapacity(g_nInlineCapacity)
{
    m_achInline[0] = '\0';
}

CString::CString(const char* psz) : CString()
{
    psz = NonNull(psz);
    Assign(psz, CheckedLength(std::strlen(psz)));
}

CString::CString(const CString& src) : CString()
{
    Assign(src.m_pchData, src.m_nLength);
}

CString::~CString()
{
    if (m_pchData != m_achInline)
        AfxFreeMemory(m_pchData);
}

CString& CString::operator=(const CString& src)
{
    if (this != &src)
        Assign(src.m_pchData, src.m_nLength);
    return *this;
}

CString& CString::operator=(const char* psz)
{
    psz = NonNull(psz);
    Assign(psz, CheckedLength(std::strlen(psz)));
    return *this;
}

CString& CString::operator+=(const CString& src)
{
    Append(src.m_pchData, src.m_nLength);
    return *this;
}

CString& CString::operator+=(const char* psz)
{
    psz = NonNull(psz);
    Append(psz, CheckedLength(std::strlen(psz)));
    return *this;
}

CString& CString::operator+=(char ch)
{
    Append(&ch, 1);
    return *this;
}

void CString::Empty()
{
    if (m_pchData != m_achInline)
        AfxFreeMemory(m_pchData);
    m_pchData = m_achInline;
    m_nCapacity = g_nInlineCapacity;
    m_nLength = 0;
    m_achInline[0] = '\0';
}

void CString::Format(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    try {
        FormatV(pszFormat, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

// Measures first, then writes into a buffer that is never the string's own:
// an argument may well be this very string's text.
void CString::FormatV(const char* pszFormat, va_list args)
{
    va_list argsMeasure;
    va_copy(argsMeasure, args);
    int nNeeded = std::vsnprintf(nullptr, 0, NonNull(pszFormat), argsMeasure);
    va_end(argsMeasure);
    if (nNeeded < 0) {   // an encoding error: nothing sensible to show
        Empty();
        return;
    }
    CheckedLength(static_cast<std::size_t>(nNeeded));

    constexpr int nStackText = 512;
    if (nNeeded < nStackText && nNeeded <= m_nCapacity) {
        char achText[nStackText];
        std::vsnprintf(achText, sizeof achText, NonNull(pszFormat), args);
        Assign(achText, nNeeded);
        return;
    }
    char* pchNew = AllocBuffer(nNeeded);
    std::vsnprintf(pchNew, static_cast<std::size_t>(nNeeded) + 1, NonNull(pszFormat), args);
    if (m_pchData != m_achInline)
        AfxFreeMemory(m_pchData);
    m_pchData = pchNew;
    m_nCapacity = nNeeded;
    m_nLength = nNeeded;
}

// Every source ends in a NUL at pch[nLength] (a C string, a CString's
// text, a formatted buffer), so the common case, a text that fits the
// buffer at hand, is one move that brings its NUL along; memmove, as the
// text may be this string's own tail. The other case is out of line, so
// that the common one saves no registers; and this stays one small
// function of its own, so that the assignments calling it stay small
// enough to be inlined where they are used.
[[gnu::noinline]] void CString::Assign(const char* pch, int nLength)
{
    if (nLength > m_nCapacity) {
        AssignToNewBuffer(m_pchData, m_nCapacity, m_nLength, m_achInline, pch, nLength);
        return;
    }
    m_nLength = nLength;
    std::memmove(m_pchData, pch, static_cast<std::size_t>(nLength) + 1);
}

void CString::Append(const char* pch, int nLength)
{
    int nTotal = CheckedLength(static_cast<std::size_t>(m_nLength) + static_cast<std::size_t>(nLength));
    if (nTotal <= m_nCapacity) {
        std::memmove(m_pchData + m_nLength, pch, static_cast<std::size_t>(nLength));
    } else {
        // Grow geometrically so that appending in a loop stays linear.
        int nCapacity = m_nCapacity <= INT_MAX / 2 - 1 ? m_nCapacity * 2 : INT_MAX - 1;
        if (nCapacity < nTotal)
            nCapacity = nTotal;
        char* pchNew = AllocBuffer(nCapacity);
        std::memcpy(pchNew, m_pchData, static_cast<std::size_t>(m_nLength));
        std::memcpy(pchNew + m_nLength, pch, static_cast<std::size_t>(nLength));
        if (m_pchData != m_achInline)
            AfxFreeMemory(m_pchData);
        m_pchData = pchNew;
        m_nCapacity = nCapacity;
    }
    m_nLength = nTotal;
    m_pchData[nTotal] = '\0';
}

void CString::Reserve(int nCapacity)
{
    if (nCapacity <= m_nCapacity)
        return;
    char* pchNew = AllocBuffer(nCapacity);
    std::memcpy(pchNew, m_pchData, static_cast<std::size_t>(m_nLength) + 1);
    if (m_pchData != m_achInline)
        AfxFreeMemory(m_pchData);
    m_pchData = pchNew;
    m_nCapacity = nCapacity;
}

bool operator==(const CString& a, const CString& b)
{
    return a.m_nLength == b.m_nLength && std::strcmp(a.m_pchData, b.m_pchData) == 0;
}

bool operator==(const CString& a, const char* b)
{
    return std::strcmp(a.m_pchData, NonNull(b)) == 0;
}

bool operator==(const char* a, const CString& b)
{
    return b == a;
}

bool operator!=(const CString& a, const CString& b)
{
    return !(a == b);
}

bool operator!=(const CString& a, const char* b)
{
    return !(a == b);
}

bool operator!=(const char* a, const CString& b)
{
    return !(b == a);
}

CString operator+(const CString& a, const CString& b)
{
    CString str(a);
    str += b;
    return str;
}

CString operator+(const CString& a, const char* b)
{
    CString str(a);
    str += b;
    return str;
}
