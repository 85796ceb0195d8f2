/*
 * Reads ISO 8601 dates, times and zones, and writes moments back as plain text. The readers share
 * a cursor, nPos, which they move past what they took; after a false it may stand anywhere, so the
 * callers give up at once. ParseIsoMoment runs ReadDate, ReadClock and ReadZone in that order on a
 * local moment and copies it out only when the whole text was used. ReadZone needs date and clock
 * filled in already, because ShiftToUtc carries the offset through both.
 */
#include "text/IsoDateTime.h"

#include <cstdio>

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Reads exactly nDigits digits at nPos and moves nPos past them.
bool ReadNumber(const std::string& str, size_t& nPos, size_t nDigits, int& nOut)
{
    if (nPos + nDigits > str.size())
        return false;
    nOut = 0;
    for (size_t i = 0; i < nDigits; ++i) {
        if (!IsDigit(str[nPos + i]))
            return false;
        nOut = nOut * 10 + (str[nPos + i] - '0');
    }
    nPos += nDigits;
    return true;
}

bool Skip(const std::string& str, size_t& nPos, char ch)
{
    if (nPos < str.size() && str[nPos] == ch) {
        ++nPos;
        return true;
    }
    return false;
}

bool IsLeapYear(int nYear) { return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0; }

int DaysInMonth(int nYear, int nMonth)
{
    static const int anDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return nMonth == 2 && IsLeapYear(nYear) ? 29 : anDays[nMonth - 1];
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
long DaysFromCivil(int nYear, int nMonth, int nDay)
{
    // Years start in March here, so that a leap day is the last day of its year. Whole 400-year
    // eras have 146097 days each. 1970-01-01 thus counts as year 1969: era 4, year 369 of it, day
    // 306 of the year, day 135080 of the era, and 4 * 146097 + 135080 - 719468 = 0.
    nYear -= nMonth <= 2 ? 1 : 0;
    const long nEra = (nYear >= 0 ? nYear : nYear - 399) / 400;
    const long nYoe = nYear - nEra * 400;
    // (153 * m + 2) / 5 gives the days before month m counted from March: 0, 31 and 61 for March,
    // April and May.
    const long nDoy = (153 * (nMonth + (nMonth > 2 ? -3 : 9)) + 2) / 5 + nDay - 1;
    const long nDoe = nYoe * 365 + nYoe / 4 - nYoe / 100 + nDoy;
    return nEra * 146097 + nDoe - 719468;
}

void CivilFromDays(long nDays, int& nYear, int& nMonth, int& nDay)
{
    nDays += 719468;
    const long nEra = (nDays >= 0 ? nDays : nDays - 146096) / 146097;
    const long nDoe = nDays - nEra * 146097;
    // The corrections take the leap days out, so that dividing by 365 gives the year: the last day
    // of an era, 146096, becomes 145999 and gives year 399.
    const long nYoe = (nDoe - nDoe / 1460 + nDoe / 36524 - nDoe / 146096) / 365;
    const long nDoy = nDoe - (365 * nYoe + nYoe / 4 - nYoe / 100);
    const long nMp = (5 * nDoy + 2) / 153;
    nDay = static_cast<int>(nDoy - (153 * nMp + 2) / 5 + 1);
    // nMp is 0 for March, so 10 and 11 are January and February, which belong to the next calendar
    // year.
    nMonth = static_cast<int>(nMp < 10 ? nMp + 3 : nMp - 9);
    nYear = static_cast<int>(nYoe + nEra * 400 + (nMonth <= 2 ? 1 : 0));
}

// Moves the moment by -nMinutes, carrying into the date.
void ShiftToUtc(CIsoMoment& moment, int nOffsetMinutes)
{
    // A positive offset means the local clock is ahead of UTC, hence the subtraction. Offsets are
    // whole minutes, so the seconds stay as they are.
    long nMinutes = DaysFromCivil(moment.nYear, moment.nMonth, moment.nDay) * 1440L + moment.nHour * 60L +
                    moment.nMinute - nOffsetMinutes;
    // Integer division rounds toward zero, so minutes before 1970 need rounding down by hand: -1
    // gives day -1 and leaves 1439, which is 23:59.
    long nDays = nMinutes >= 0 ? nMinutes / 1440 : -((-nMinutes + 1439) / 1440);
    nMinutes -= nDays * 1440;
    CivilFromDays(nDays, moment.nYear, moment.nMonth, moment.nDay);
    moment.nHour = static_cast<int>(nMinutes / 60);
    moment.nMinute = static_cast<int>(nMinutes % 60);
}

bool ReadDate(const std::string& str, size_t& nPos, bool bBasic, CIsoMoment& moment)
{
    if (!ReadNumber(str, nPos, 4, moment.nYear))
        return false;
    // The first '-' settles the form: with it the second one is required, without it bBasic must
    // allow the short form. Extended dates are taken whatever bBasic says.
    const bool bExtended = Skip(str, nPos, '-');
    if (!bExtended && !bBasic)
        return false;
    if (!ReadNumber(str, nPos, 2, moment.nMonth) || (bExtended && !Skip(str, nPos, '-')) ||
        !ReadNumber(str, nPos, 2, moment.nDay))
        return false;
    // The date class has calendar parts for these years only.
    return moment.nYear >= 100 && moment.nMonth >= 1 && moment.nMonth <= 12 && moment.nDay >= 1 &&
           moment.nDay <= DaysInMonth(moment.nYear, moment.nMonth);
}

bool ReadClock(const std::string& str, size_t& nPos, bool bBasic, CIsoMoment& moment)
{
    if (!ReadNumber(str, nPos, 2, moment.nHour))
        return false;
    const bool bExtended = Skip(str, nPos, ':');
    if (!bExtended && !bBasic)
        return false;
    if (!ReadNumber(str, nPos, 2, moment.nMinute))
        return false;
    moment.nSecond = 0;
    // Extended seconds are announced by a ':', basic ones by a further digit. A zone sign or the
    // end of the text means there are none.
    const bool bSeconds = bExtended ? Skip(str, nPos, ':') : nPos < str.size() && IsDigit(str[nPos]);
    if (bSeconds && !ReadNumber(str, nPos, 2, moment.nSecond))
        return false;
    if (bSeconds && (Skip(str, nPos, '.') || Skip(str, nPos, ','))) {
        const size_t nStart = nPos;
        while (nPos < str.size() && IsDigit(str[nPos]))
            ++nPos;
        // A separator with no digit after it, as in "12:30:15.", is refused.
        if (nPos == nStart)
            return false;
    }
    return moment.nHour <= 23 && moment.nMinute <= 59 && moment.nSecond <= 59;
}

// 'Z', "+hh:mm", "+hhmm" or "+hh" running to the end; nothing at all is
// also fine (a moment without a zone).
bool ReadZone(const std::string& str, size_t& nPos, CIsoMoment& moment)
{
    if (nPos == str.size())
        return true;
    if (Skip(str, nPos, 'Z'))
        return nPos == str.size();
    // The end of the text was dealt with above, so this character exists.
    const char chSign = str[nPos];
    if (chSign != '+' && chSign != '-')
        return false;
    ++nPos;
    int nHours = 0;
    int nMinutes = 0;
    if (!ReadNumber(str, nPos, 2, nHours))
        return false;
    if (nPos < str.size()) {
        Skip(str, nPos, ':');
        if (!ReadNumber(str, nPos, 2, nMinutes))
            return false;
    }
    if (nPos != str.size() || nHours > 23 || nMinutes > 59)
        return false;
    ShiftToUtc(moment, (chSign == '-' ? -1 : 1) * (nHours * 60 + nMinutes));
    // The shift can cross a year end, so the range is tested again: 0100-01-01T00:00+01:00 falls
    // in year 99 and is refused.
    return moment.nYear >= 100 && moment.nYear <= 9999;
}

} // namespace

bool ParseIsoMoment(const std::string& strText, bool bBasic, CIsoMoment& moment)
{
    CIsoMoment parsed;
    size_t nPos = 0;
    if (!ReadDate(strText, nPos, bBasic, parsed))
        return false;
    if (nPos < strText.size() && (strText[nPos] == 'T' || strText[nPos] == ' ')) {
        ++nPos;
        if (!ReadClock(strText, nPos, bBasic, parsed))
            return false;
        parsed.bHasTime = true;
        if (!ReadZone(strText, nPos, parsed))
            return false;
    }
    // A zone is read only after a time, so "2024-01-31Z" stops at the 'Z' and is refused here.
    if (nPos != strText.size())
        return false;
    moment = parsed;
    return true;
}

bool ParseIsoClock(const std::string& strText, CIsoMoment& moment)
{
    CIsoMoment parsed;
    size_t nPos = 0;
    if (!ReadClock(strText, nPos, false, parsed) || nPos != strText.size())
        return false;
    parsed.bHasTime = true;
    // Only the time is written; the caller's date fields stay as they were.
    moment.nHour = parsed.nHour;
    moment.nMinute = parsed.nMinute;
    moment.nSecond = parsed.nSecond;
    moment.bHasTime = true;
    return true;
}

std::string FormatIsoDate(const CIsoMoment& moment)
{
    char szText[16];
    std::snprintf(szText, sizeof szText, "%04d-%02d-%02d", moment.nYear, moment.nMonth, moment.nDay);
    return szText;
}

// bHasTime is not consulted: a moment parsed from a date alone is written with 00:00:00.
std::string FormatIsoDateTime(const CIsoMoment& moment)
{
    char szText[16];
    std::snprintf(szText, sizeof szText, "%02d:%02d:%02d", moment.nHour, moment.nMinute, moment.nSecond);
    return FormatIsoDate(moment) + " " + szText;
}
