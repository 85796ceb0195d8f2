#include <charconv>
#include <cmath>
#include <cstdio>

#include "KvGuard.h"
#include "kvUtil.h"

namespace {

// The shortest text that reads back as exactly dValue, plain or with an
// exponent, whichever is shorter (plain on a tie): 100 is "100", not the
// "1e+02" that a digit count alone would give.
void ShortestRoundTrip(double dValue, char (&achText)[32])
{
    const std::to_chars_result result = std::to_chars(achText, achText + sizeof achText - 1, dValue);
    *result.ptr = '\0';
}

const char* NonFiniteText(double dValue)
{
    if (std::isnan(dValue))
        return "nan";
    return dValue > 0 ? "inf" : "-inf";
}

}  // namespace

KRETURNCODE kvitoa(int nValue, CString& strOut)
{
    return KvGuarded([&] {
        char achText[16];
        std::snprintf(achText, sizeof achText, "%d", nValue);
        strOut = achText;
    });
}

KRETURNCODE kvftoa(double dValue, CString& strOut)
{
    return KvGuarded([&] {
        if (!std::isfinite(dValue)) {
            strOut = NonFiniteText(dValue);
            return;
        }
        char achText[32];
        ShortestRoundTrip(dValue, achText);
        strOut = achText;
    });
}

KRETURNCODE kvBoolToStr(int bValue, CString& strOut, const char* pszTrue, const char* pszFalse)
{
    const char* pszText = bValue != 0 ? (pszTrue != nullptr ? pszTrue : "TRUE")
                                      : (pszFalse != nullptr ? pszFalse : "FALSE");
    return KvGuarded([&] { strOut = pszText; });
}
