// The engine's utility library: field values, string and binary copies,
// unique ids, character stripping, text conversions, the last-error store
// and the logging hook.
//
// Every function returns a KRETURNCODE; a nonzero result means the library
// has already set the last-error code (KERR_LOW_MEMORY when its allocation
// failed).
#ifndef KTRAN_KVUTIL_H
#define KTRAN_KVUTIL_H

#include "KExport.h"
#include "KTypes.h"
#include "afxdate.h"
#include "afxstr.h"

// Field values. Strings and blocks are deep-copied; a date is kept as its
// day number; the boolean byte is stored zero-extended to 32 bits.
KTRANDB_EXPORT KRETURNCODE AllocKField(tagKFIELD*& pField, int nValue);
KTRANDB_EXPORT KRETURNCODE AllocKField(tagKFIELD*& pField, double dValue);
KTRANDB_EXPORT KRETURNCODE AllocKField(tagKFIELD*& pField, unsigned char bValue);
KTRANDB_EXPORT KRETURNCODE AllocKField(tagKFIELD*& pField, const char* pszValue);        // null stays null
KTRANDB_EXPORT KRETURNCODE AllocKField(tagKFIELD*& pField, const unsigned char* pbValue); // null stays null
KTRANDB_EXPORT KRETURNCODE AllocKField(tagKFIELD*& pField, const COleDateTime& dtValue);
// Releases the value and, for KFT_STRING and KFT_BINARY, what it holds.
// The pointer is nulled; a null pointer is accepted.
KTRANDB_EXPORT KRETURNCODE FreeKField(tagKFIELD*& pField, KFIELDTYPE eType);

// Strings. The copy form leaves the pointer null on failure (and for a null
// source); the length form gives a zeroed buffer of n bytes.
KTRANDB_EXPORT KRETURNCODE AllocKestString(char*& pszOut, const char* pszSrc);
KTRANDB_EXPORT KRETURNCODE AllocKestString(char*& pszOut, int nLength);
KTRANDB_EXPORT KRETURNCODE FreeKestString(char*& psz);

// Binary blocks: a 32-bit payload length in host byte order followed by the
// payload bytes.
KTRANDB_EXPORT unsigned long GetKestBinarySize(const unsigned char* pbBlock);
KTRANDB_EXPORT KRETURNCODE AllocKestBinary(unsigned char*& pbOut, const unsigned char* pbSrcBlock);
KTRANDB_EXPORT KRETURNCODE AllocKestBinary(unsigned char*& pbOut, const void* pData, unsigned long nLength);
KTRANDB_EXPORT KRETURNCODE FreeKestBinary(unsigned char*& pbBlock);

// A new random 128-bit UUID in text form.
KTRANDB_EXPORT KRETURNCODE GenerateUniqueString(CString& strOut);

// dst receives src without every character of set, zero-terminated; dst must
// hold strlen(src) + 1 bytes.
KTRANDB_EXPORT KRETURNCODE StripChars(const char* pszSrc, char* pszDst, const char* pszSet);

// Text forms: decimal integers; doubles in the shortest form that reads
// back exactly; booleans "TRUE" / "FALSE" (or the texts given).
KTRANDB_EXPORT KRETURNCODE kvitoa(int nValue, CString& strOut);
KTRANDB_EXPORT KRETURNCODE kvftoa(double dValue, CString& strOut);
KTRANDB_EXPORT KRETURNCODE kvBoolToStr(int bValue, CString& strOut, const char* pszTrue, const char* pszFalse);
// Selector 1 "2026-12-22", 2 "13:05:09", 3 "2026-12-22 13:05:09".
KTRANDB_EXPORT KRETURNCODE kvDateToStr(const COleDateTime& dt, CString& strOut, unsigned long nSelector);
KTRANDB_EXPORT KRETURNCODE kvDateToStr(const COleDateTime& dt, const char* pszPattern, CString& strOut);
// Patterns without seconds: selector 2 "%H:%M", selector 3 "%Y-%m-%d %H:%M".
KTRANDB_EXPORT KRETURNCODE GetDateTimeNoSecFormatString(CString& strPattern, unsigned long nSelector, int nReserved, unsigned long nFlags);

// The last-error store (one per thread).
KTRANDB_EXPORT KRETURNCODE SetLastKestError(unsigned nCode);
KTRANDB_EXPORT unsigned GetLastKestError();

// Logging: the module calls g_pfnLog only while g_bEnableLog is nonzero and
// the hook is set.
extern KTRANDB_EXPORT int g_bEnableLog;
extern KTRANDB_EXPORT void (*g_pfnLog)(int nLevel, const char* pszFormat, ...);

#endif
