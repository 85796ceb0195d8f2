#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "KvGuard.h"
#include "kvUtil.h"

namespace {

// The shortest "%g" text that reads back as exactly dValue; 17 significant
// digits always do for a finite double.
void ShortestRoundTrip(double dValue, char (&achText)[32])
{
    for (int nPrecision = 1; nPrecision <= 17; ++nPrecision) {
        std::snprintf(achText, sizeof achText, "%.*g", nPrecision, dValue);
        if (std::strtod(achText, nullptr) == dValue)
            return;
    }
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
