#include "KvGuard.h"
#include "kvUtil.h"

namespace {

// Only a valid moment inside the calendar range has parts to show; the
// no-date value and invalid objects are refused rather than shown as
// empty or made-up text.
bool HasCalendarParts(const COleDateTime& dt)
{
    return dt.GetStatus() == COleDateTime::valid && dt.GetYear() != -1;
}

const char* DatePattern(unsigned long nSelector)
{
    switch (nSelector) {
    case 1: return "%Y-%m-%d";
    case 2: return "%H:%M:%S";
    case 3: return "%Y-%m-%d %H:%M:%S";
    default: return nullptr;
    }
}

const char* NoSecondsPattern(unsigned long nSelector)
{
    switch (nSelector) {
    case 2: return "%H:%M";
    case 3: return "%Y-%m-%d %H:%M";
    default: return nullptr;
    }
}

// A refused request leaves no stale text behind in the caller's string.
KRETURNCODE Refuse(CString& strOut)
{
    strOut.Empty();
    return KvFail(KERR_UNKNOWN);
}

}  // namespace

KRETURNCODE kvDateToStr(const COleDateTime& dt, const char* pszPattern, CString& strOut)
{
    if (pszPattern == nullptr || !HasCalendarParts(dt))
        return Refuse(strOut);
    return KvGuarded([&] { strOut = dt.Format(pszPattern); });
}

KRETURNCODE kvDateToStr(const COleDateTime& dt, CString& strOut, unsigned long nSelector)
{
    const char* pszPattern = DatePattern(nSelector);
    if (pszPattern == nullptr)
        return Refuse(strOut);
    return kvDateToStr(dt, pszPattern, strOut);
}

KRETURNCODE GetDateTimeNoSecFormatString(CString& strPattern, unsigned long nSelector, int /*nReserved*/,
                                         unsigned long /*nFlags*/)
{
    const char* pszPattern = NoSecondsPattern(nSelector);
    if (pszPattern == nullptr)
        return Refuse(strPattern);
    return KvGuarded([&] { strPattern = pszPattern; });
}
