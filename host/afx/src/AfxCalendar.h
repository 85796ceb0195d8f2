// Proleptic Gregorian calendar arithmetic on day numbers whose day 0 is
// 1899-12-30.
#ifndef KTRAN_AFXCALENDAR_H
#define KTRAN_AFXCALENDAR_H

namespace afxcal {

constexpr long g_nSecondsPerDay = 86400;
constexpr int g_nMinYear = 100;
constexpr int g_nMaxYear = 9999;
constexpr long g_nFirstDay = -657434;   // 0100-01-01
constexpr long g_nLastDay = 2958465;    // 9999-12-31

inline bool IsLeapYear(int nYear)
{
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

inline int DaysInMonth(int nYear, int nMonth)
{
    static const int anDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return nMonth == 2 && IsLeapYear(nYear) ? 29 : anDays[nMonth - 1];
}

// Day number of a date. Counts in eras of 400 years (146097 days), in which
// the calendar repeats exactly; the year is taken to start in March so that
// the leap day falls at its end.
inline long DayFromDate(int nYear, int nMonth, int nDay)
{
    long y = nYear - (nMonth <= 2 ? 1 : 0);
    long nEra = (y >= 0 ? y : y - 399) / 400;
    long nYearOfEra = y - nEra * 400;
    long nMonthFromMarch = nMonth > 2 ? nMonth - 3 : nMonth + 9;
    long nDayOfYear = (153 * nMonthFromMarch + 2) / 5 + nDay - 1;
    long nDayOfEra = nYearOfEra * 365 + nYearOfEra / 4 - nYearOfEra / 100 + nDayOfYear;
    // 719468 moves the count from 0000-03-01 to 1970-01-01, 25569 from there
    // to 1899-12-30.
    return nEra * 146097 + nDayOfEra - 719468 + 25569;
}

// The date of a day number (the inverse of DayFromDate).
inline void DateFromDay(long nDayNumber, int& nYear, int& nMonth, int& nDay)
{
    long z = nDayNumber - 25569 + 719468;
    long nEra = (z >= 0 ? z : z - 146096) / 146097;
    long nDayOfEra = z - nEra * 146097;
    long nYearOfEra = (nDayOfEra - nDayOfEra / 1460 + nDayOfEra / 36524 - nDayOfEra / 146096) / 365;
    long nDayOfYear = nDayOfEra - (365 * nYearOfEra + nYearOfEra / 4 - nYearOfEra / 100);
    long nMonthFromMarch = (5 * nDayOfYear + 2) / 153;
    nDay = static_cast<int>(nDayOfYear - (153 * nMonthFromMarch + 2) / 5 + 1);
    nMonth = static_cast<int>(nMonthFromMarch < 10 ? nMonthFromMarch + 3 : nMonthFromMarch - 9);
    nYear = static_cast<int>(nYearOfEra + nEra * 400 + (nMonth <= 2 ? 1 : 0));
}

} // namespace afxcal

#endif
