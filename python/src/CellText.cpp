/*
 * Renders a converted field value as CSV cell text. CellText() picks the rendering by the kind
 * stored in the value; the field type matters for moments alone, where it decides between date,
 * time or both. The helpers keep no state, and dates and spans arrive as numbers of days.
 */
#include "CellText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <algorithm>

namespace {

constexpr long long g_nSecondsPerDay = 86400;

std::string Printed(const char* pszFormat, int n1, int n2, int n3)
{
    char sz[32];
    std::snprintf(sz, sizeof sz, pszFormat, n1, n2, n3);
    return sz;
}

// to_chars ignores the locale, so the decimal sign is a point everywhere. It writes no terminating
// zero, hence the end taken from result.ptr. The longest shortest form of a double has 24
// characters, which fits.
std::string Decimal(double dValue)
{
    char sz[32];
    const std::to_chars_result result = std::to_chars(sz, sz + sizeof sz, dValue);
    return std::string(sz, result.ptr);
}

std::string Moment(double dDay, KFIELDTYPE eType)
{
    const COleDateTime dt(dDay);
    const std::string strDate = Printed("%04d-%02d-%02d", dt.GetYear(), dt.GetMonth(), dt.GetDay());
    const std::string strTime = Printed("%02d:%02d:%02d", dt.GetHour(), dt.GetMinute(), dt.GetSecond());
    return eType == KFT_DATE ? strDate : eType == KFT_TIME ? strTime : strDate + " " + strTime;
}

// Rounds to whole seconds before splitting, so no part can come out as 60. The sign is written
// apart because minus half a day has zero whole days: it gives "-0:12:00:00". For 93784 seconds
// the parts are 1, 2, 3 and 4, giving "1:02:03:04".
std::string Span(double dDays)
{
    const long long nSeconds = std::llround(dDays * g_nSecondsPerDay);
    const long long nWhole = std::llabs(nSeconds);
    const long long nRest = nWhole % g_nSecondsPerDay;
    return (nSeconds < 0 ? "-" : "") + std::to_string(nWhole / g_nSecondsPerDay) + ":" +
           Printed("%02d:%02d:%02d", static_cast<int>(nRest / 3600), static_cast<int>(nRest % 3600 / 60),
                   static_cast<int>(nRest % 60));
}

// Packs three bytes into 24 bits and writes them as four 6-bit digits. A short last group is
// filled with zero bits, and n bytes give n + 1 digits before the padding: "M" becomes "TQ==".
std::string Base64(const std::string& strBytes)
{
    static const char s_szAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string strOut;
    for (size_t i = 0; i < strBytes.size(); i += 3) {
        unsigned long nBlock = 0;
        const size_t nTaken = std::min<size_t>(3, strBytes.size() - i);
        for (size_t j = 0; j < 3; ++j)
            nBlock = nBlock << 8 | (j < nTaken ? static_cast<unsigned char>(strBytes[i + j]) : 0u);
        for (size_t j = 0; j < 4; ++j)
            strOut += j <= nTaken ? s_szAlphabet[nBlock >> (18 - 6 * j) & 0x3F] : '=';
    }
    return strOut;
}

} // namespace

std::string CellText(const CFieldValue& value, KFIELDTYPE eType)
{
    switch (value.eKind) {
    case CFieldValue::eNone: break;
    case CFieldValue::eInteger: return std::to_string(value.nValue);
    case CFieldValue::eBoolean: return value.nValue != 0 ? "true" : "false";
    case CFieldValue::eDouble: return Decimal(value.dValue);
    case CFieldValue::eMoment: return Moment(value.dValue, eType);
    case CFieldValue::eSpan: return Span(value.dValue);
    case CFieldValue::eText: return value.strBytes;
    case CFieldValue::eBytes: return Base64(value.strBytes);
    }
    return std::string();
}
