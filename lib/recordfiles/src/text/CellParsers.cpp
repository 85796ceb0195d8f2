/*
 * Turns the text of one cell into a typed value. ParseValue picks the parser by field type and
 * stores the result in the CFieldValue member that goes with eKind. The parsers judge the whole
 * text, so blanks around a value or characters after it are refused. Days and clocks are read into
 * CDay and CClock, range-checked there and turned into a COleDateTime by MakeMoment. Times and
 * date-times that do not have the full fixed form get a second try through the ISO readers.
 */
#include "recordfiles/Values.h"

#include "text/IsoDateTime.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Reads exactly nDigits decimal digits at nPos into nOut.
bool ReadDigits(const std::string& str, size_t nPos, size_t nDigits, int& nOut)
{
    // Tested first so that the loop cannot run past the end. After a false from the loop nOut may
    // hold part of the number.
    if (nPos + nDigits > str.size())
        return false;
    nOut = 0;
    for (size_t i = nPos; i < nPos + nDigits; ++i) {
        if (!IsDigit(str[i]))
            return false;
        nOut = nOut * 10 + (str[i] - '0');
    }
    return true;
}

bool IsLeapYear(int nYear) { return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0; }

int DaysInMonth(int nYear, int nMonth)
{
    static const int anDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return nMonth == 2 && IsLeapYear(nYear) ? 29 : anDays[nMonth - 1];
}

struct CDay {
    int nYear, nMonth, nDay;
};

struct CClock {
    int nHour, nMinute, nSecond;
};

// "yyyy-mm-dd" at the start of str (10 characters).
bool ReadDay(const std::string& str, CDay& day)
{
    if (str.size() < 10 || str[4] != '-' || str[7] != '-')
        return false;
    if (!ReadDigits(str, 0, 4, day.nYear) || !ReadDigits(str, 5, 2, day.nMonth) || !ReadDigits(str, 8, 2, day.nDay))
        return false;
    // The date class has calendar parts for these years only.
    return day.nYear >= 100 && day.nMonth >= 1 && day.nMonth <= 12 && day.nDay >= 1 &&
           day.nDay <= DaysInMonth(day.nYear, day.nMonth);
}

// "hh:mm:ss" at nPos, running to the end of str.
bool ReadClock(const std::string& str, size_t nPos, CClock& clock)
{
    // The exact length makes both separator lookups valid and refuses anything after the seconds.
    if (str.size() != nPos + 8 || str[nPos + 2] != ':' || str[nPos + 5] != ':')
        return false;
    if (!ReadDigits(str, nPos, 2, clock.nHour) || !ReadDigits(str, nPos + 3, 2, clock.nMinute) ||
        !ReadDigits(str, nPos + 6, 2, clock.nSecond))
        return false;
    return clock.nHour <= 23 && clock.nMinute <= 59 && clock.nSecond <= 59;
}

// Writes dtOut only when the date class accepts the moment, so the caller's value survives a
// refusal.
bool MakeMoment(const CDay& day, const CClock& clock, COleDateTime& dtOut)
{
    COleDateTime dt(day.nYear, day.nMonth, day.nDay, clock.nHour, clock.nMinute, clock.nSecond);
    if (dt.GetStatus() != COleDateTime::valid)
        return false;
    dtOut = dt;
    return true;
}

} // namespace

bool ParseInteger(const std::string& strCell, std::int32_t& nOut)
{
    size_t nPos = strCell.empty() || (strCell[0] != '-' && strCell[0] != '+') ? 0 : 1;
    // Empty text and a sign alone both end here; past this point strCell[0] exists.
    if (nPos == strCell.size())
        return false;
    long long nValue = 0;
    for (; nPos < strCell.size(); ++nPos) {
        if (!IsDigit(strCell[nPos]))
            return false;
        nValue = nValue * 10 + (strCell[nPos] - '0');
        // Stop before the accumulator itself could overflow.
        if (nValue > 1LL + std::numeric_limits<std::int32_t>::max())
            return false;
    }
    if (strCell[0] == '-')
        nValue = -nValue;
    // The loop lets 2147483648 through, one above the maximum, because "-2147483648" needs it.
    // Without the minus sign it is refused here.
    if (nValue < std::numeric_limits<std::int32_t>::min() || nValue > std::numeric_limits<std::int32_t>::max())
        return false;
    nOut = static_cast<std::int32_t>(nValue);
    return true;
}

bool ParseDecimal(const std::string& strCell, double& dOut)
{
    // strtod alone would also take blanks, hexadecimal, "inf" and "nan".
    bool bDigit = false;
    for (char ch : strCell) {
        bDigit = bDigit || IsDigit(ch);
        if (!IsDigit(ch) && ch != '+' && ch != '-' && ch != '.' && ch != 'e' && ch != 'E')
            return false;
    }
    // Text such as "e" or "+." consists of accepted characters only, yet holds no number.
    if (!bDigit)
        return false;
    char* pszEnd = nullptr;
    // pszEnd shows how far strtod got. "1-2" passes the character test but stops at the '-', and
    // "e5" is not read at all, so both are refused below; "1e400" is read to its end but gives
    // infinity.
    const double dValue = std::strtod(strCell.c_str(), &pszEnd);
    // strtod reports ERANGE for subnormal results and for underflow to zero
    // too; both are the nearest double to what was written, and are taken.
    // Only overflow, which gives infinity, is refused.
    if (*pszEnd != '\0' || !std::isfinite(dValue))
        return false;
    dOut = dValue;
    return true;
}

bool ParseBoolean(const std::string& strCell, unsigned char& bOut)
{
    std::string strLower;
    for (char ch : strCell)
        strLower += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    if (strLower == "true" || strLower == "1") {
        bOut = 1;
        return true;
    }
    if (strLower == "false" || strLower == "0") {
        bOut = 0;
        return true;
    }
    return false;
}

bool ParseDate(const std::string& strCell, COleDateTime& dtOut)
{
    CDay day{};
    // ReadDay looks only at the first ten characters, so the length test is what refuses a date
    // followed by a time.
    return strCell.size() == 10 && ReadDay(strCell, day) && MakeMoment(day, CClock{0, 0, 0}, dtOut);
}

bool ParseTime(const std::string& strCell, COleDateTime& dtOut)
{
    CClock clock{};
    // A time of day is that time on the date class's day zero.
    if (ReadClock(strCell, 0, clock))
        return MakeMoment(CDay{1899, 12, 30}, clock, dtOut);
    // Exports often leave out the seconds.
    CIsoMoment moment;
    // This second try also takes "12:30:15.5" and drops the fraction.
    return ParseIsoClock(strCell, moment) &&
           MakeMoment(CDay{1899, 12, 30}, CClock{moment.nHour, moment.nMinute, moment.nSecond}, dtOut);
}

bool ParseDateTime(const std::string& strCell, COleDateTime& dtOut)
{
    CDay day{};
    CClock clock{};
    // Requiring the separator up front refuses a date alone before any reader runs.
    if (strCell.size() < 11 || (strCell[10] != ' ' && strCell[10] != 'T'))
        return false;
    if (ReadDay(strCell, day) && ReadClock(strCell, 11, clock))
        return MakeMoment(day, clock, dtOut);
    // ISO 8601 as exports write it: without seconds, with 'Z' or an offset
    // (converted to UTC).
    CIsoMoment moment;
    // The offset can move the day: "2024-01-01T00:30+01:00" becomes 2023-12-31 23:30.
    return ParseIsoMoment(strCell, false, moment) && moment.bHasTime &&
           MakeMoment(CDay{moment.nYear, moment.nMonth, moment.nDay},
                      CClock{moment.nHour, moment.nMinute, moment.nSecond}, dtOut);
}

// The first colon ends the days and ReadClock takes the rest, so "3:04:05:06" is three days and
// 04:05:06. "04:05:06" is refused, since only five characters follow its first colon. A sign is
// refused in either part.
bool ParseTimeSpan(const std::string& strCell, COleDateTimeSpan& tsOut)
{
    const size_t nColon = strCell.find(':');
    // Nine digits at most: 999999999 still fits a 32-bit int, while ten digits might not.
    if (nColon == std::string::npos || nColon == 0 || nColon > 9)
        return false;
    int nDays = 0;
    CClock clock{};
    if (!ReadDigits(strCell, 0, nColon, nDays) || !ReadClock(strCell, nColon + 1, clock))
        return false;
    tsOut = COleDateTimeSpan(nDays, clock.nHour, clock.nMinute, clock.nSecond);
    return true;
}

// eKind is set before the text is parsed, so after a false the value may be changed in part and is
// not to be used. Integers and booleans share nValue; doubles, moments and spans share dValue;
// text and decoded bytes share strBytes.
bool ParseValue(KFIELDTYPE eType, const std::string& strText, CFieldValue& value)
{
    COleDateTime dtValue;
    COleDateTimeSpan tsValue;
    unsigned char bValue = 0;
    std::vector<unsigned char> vbData;
    switch (eType) {
    case KFT_STRING:
        value.eKind = CFieldValue::eText;
        value.strBytes = strText;
        return true;
    case KFT_INTEGER:
        value.eKind = CFieldValue::eInteger;
        return ParseInteger(strText, value.nValue);
    case KFT_FLOAT:
        value.eKind = CFieldValue::eDouble;
        return ParseDecimal(strText, value.dValue);
    case KFT_BOOLEAN:
        value.eKind = CFieldValue::eBoolean;
        if (!ParseBoolean(strText, bValue))
            return false;
        value.nValue = bValue;
        return true;
    case KFT_DATE:
    case KFT_TIME:
    case KFT_DATETIME: {
        value.eKind = CFieldValue::eMoment;
        const bool bParsed = eType == KFT_DATE   ? ParseDate(strText, dtValue)
                             : eType == KFT_TIME ? ParseTime(strText, dtValue)
                                                 : ParseDateTime(strText, dtValue);
        // The date class counts in days from 1899-12-30, so a time of 06:00 is stored as 0.25.
        value.dValue = dtValue.m_dt;
        return bParsed;
    }
    case KFT_TIMESPAN:
        value.eKind = CFieldValue::eSpan;
        if (!ParseTimeSpan(strText, tsValue))
            return false;
        // Spans are stored in days as well: "1:12:00:00" gives 1.5.
        value.dValue = tsValue.GetTotalDays();
        return true;
    case KFT_BINARY:
        value.eKind = CFieldValue::eBytes;
        if (!DecodeBase64(strText, vbData))
            return false;
        value.strBytes.assign(vbData.begin(), vbData.end());
        return true;
    // A type without a parser gives false and leaves value untouched.
    default:
        return false;
    }
}
