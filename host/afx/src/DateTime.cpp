// COleDateTime: a moment as a day number, split into calendar parts on
// demand.
#include <cmath>
#include <cstdio>

#include "afxdate.h"
#include "AfxCalendar.h"

namespace {

// Turns a date held as one double into calendar fields and back. Fields are not cached: the
// getters and Format split the stored number anew through SplitDayNumber, which rounds to the
// second, while SetDateTime does the reverse after checking its input. Below zero the fraction
// still counts forward from midnight, so the raw doubles are not in time order; the comparisons
// therefore go through AfxDateToMoment first. A date with a status other than valid, or a number
// outside the calendar, gives -1 from the getters and empty text from Format.
struct CDateParts {
    long nDayNumber;
    int nYear, nMonth, nDay, nHour, nMinute, nSecond;
};

// Splits a day number rounded to the nearest second. The integer part
// (toward zero) is the day; the fraction, whatever the sign, is the time
// since that day's midnight. A time that rounds up to 24:00:00 belongs to
// the next day.
bool SplitDayNumber(double dt, CDateParts& parts)
{
    // The bounds are a day wider on each side and exclusive, because the first and last days may
    // carry a fraction.
    if (!(dt > afxcal::g_nFirstDay - 1.0 && dt < afxcal::g_nLastDay + 1.0))
        return false;   // also refuses NaN
    double dDay = std::trunc(dt);
    long nSeconds = std::lround(std::fabs(dt - dDay) * afxcal::g_nSecondsPerDay);
    long nDayNumber = static_cast<long>(dDay);
    // Rounding can fill the day: 1.999999 gives 86400 seconds, which becomes day 2 at 00:00:00.
    // Below zero the carry also goes up, from day -1 to day 0.
    if (nSeconds >= afxcal::g_nSecondsPerDay) {
        nSeconds -= afxcal::g_nSecondsPerDay;
        ++nDayNumber;
    }
    // The carry may have stepped past the last day, which the check on dt could not foresee.
    if (nDayNumber > afxcal::g_nLastDay)
        return false;
    // parts is written only on success, so callers must test the result before reading it.
    parts.nDayNumber = nDayNumber;
    afxcal::DateFromDay(nDayNumber, parts.nYear, parts.nMonth, parts.nDay);
    parts.nHour = static_cast<int>(nSeconds / 3600);
    parts.nMinute = static_cast<int>(nSeconds % 3600 / 60);
    parts.nSecond = static_cast<int>(nSeconds % 60);
    return true;
}

bool PartsInRange(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    // Year and month are tested first, so DaysInMonth is asked only about a real month.
    return nYear >= afxcal::g_nMinYear && nYear <= afxcal::g_nMaxYear
        && nMonth >= 1 && nMonth <= 12
        && nDay >= 1 && nDay <= afxcal::DaysInMonth(nYear, nMonth)
        && nHour >= 0 && nHour <= 23
        && nMin >= 0 && nMin <= 59
        && nSec >= 0 && nSec <= 59;
}

void AppendNumber(CString& str, const char* pszFormat, int n)
{
    char achNumber[16];
    std::snprintf(achNumber, sizeof achNumber, pszFormat, n);
    str += achNumber;
}

// The number a %-code stands for; false for a code that is not one.
bool PartOfCode(const CDateParts& parts, char chCode, const char*& pszFormat, int& n)
{
    pszFormat = "%02d";
    switch (chCode) {
    case 'Y': pszFormat = "%04d"; n = parts.nYear; return true;
    case 'y': n = parts.nYear % 100; return true;
    case 'm': n = parts.nMonth; return true;
    case 'd': n = parts.nDay; return true;
    case 'H': n = parts.nHour; return true;
    case 'M': n = parts.nMinute; return true;
    case 'S': n = parts.nSecond; return true;
    default: return false;
    }
}

} // namespace

double AfxDateToMoment(double dt)
{
    if (!(dt < 0.0))
        return dt;
    double dDay = std::trunc(dt);
    // -1.25 is day -1 at 06:00 and becomes -0.75; -1.75 is 18:00 that day and becomes -0.25, so
    // the later time now compares greater.
    return dDay + std::fabs(dt - dDay);
}

COleDateTime::COleDateTime() : m_dt(0.0), m_status(valid)
{
}

// The number is taken unchecked; one outside the calendar is refused only when it is split.
COleDateTime::COleDateTime(double dtSrc) : m_dt(dtSrc), m_status(valid)
{
}

COleDateTime::COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
    : m_dt(0.0), m_status(valid)
{
    // The result is dropped here, so after bad fields only the status tells of the failure.
    SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec);
}

COleDateTime& COleDateTime::operator=(double dtSrc)
{
    m_dt = dtSrc;
    m_status = valid;
    return *this;
}

#define KTRAN_DATE_GETTER(name, member)              \
    int COleDateTime::name() const                   \
    {                                                \
        CDateParts parts;                             \
        if (m_status != valid || !SplitDayNumber(m_dt, parts)) \
            return -1;                               \
        return parts.member;                         \
    }

KTRAN_DATE_GETTER(GetYear, nYear)
KTRAN_DATE_GETTER(GetMonth, nMonth)
KTRAN_DATE_GETTER(GetDay, nDay)
KTRAN_DATE_GETTER(GetHour, nHour)
KTRAN_DATE_GETTER(GetMinute, nMinute)
KTRAN_DATE_GETTER(GetSecond, nSecond)

#undef KTRAN_DATE_GETTER

int COleDateTime::GetDayOfWeek() const
{
    CDateParts parts;
    if (m_status != valid || !SplitDayNumber(m_dt, parts))
        return -1;
    // Day 0 was a Saturday (7).
    long nWeekday = (parts.nDayNumber % 7 + 7 + 6) % 7;
    // The added 7 keeps the remainder from going negative: day -1 gives 5 and returns 6, day 0
    // returns 7, day 1 returns 1.
    return static_cast<int>(nWeekday) + 1;
}

int COleDateTime::GetDayOfYear() const
{
    CDateParts parts;
    if (m_status != valid || !SplitDayNumber(m_dt, parts))
        return -1;
    // Counts from 1: 1 February is 31 days after 1 January and gives 32.
    return static_cast<int>(parts.nDayNumber - afxcal::DayFromDate(parts.nYear, 1, 1)) + 1;
}

// A negative day number carries its time of day as a fraction counting
// forward from midnight, hence the subtraction below zero.
int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    if (!PartsInRange(nYear, nMonth, nDay, nHour, nMin, nSec)) {
        m_dt = 0.0;
        m_status = invalid;
        return 1;
    }
    double dDays = static_cast<double>(afxcal::DayFromDate(nYear, nMonth, nDay));
    double dTime = (nHour * 3600 + nMin * 60 + nSec) / static_cast<double>(afxcal::g_nSecondsPerDay);
    // Day -1 at 06:00 must be stored as -1.25; adding would give -0.75, which reads back as day 0
    // at 18:00.
    m_dt = dDays >= 0.0 ? dDays + dTime : dDays - dTime;
    m_status = valid;
    return 0;
}

int COleDateTime::SetDate(int nYear, int nMonth, int nDay)
{
    return SetDateTime(nYear, nMonth, nDay, 0, 0, 0);
}

// Replaces the date as well: on day 0 the number is the bare time fraction, so 06:00 is stored as
// 0.25.
int COleDateTime::SetTime(int nHour, int nMin, int nSec)
{
    return SetDateTime(1899, 12, 30, nHour, nMin, nSec);
}

CString COleDateTime::Format(const char* pszFormat) const
{
    CString str;
    CDateParts parts;
    if (pszFormat == nullptr || m_status != valid || !SplitDayNumber(m_dt, parts))
        return str;
    for (const char* p = pszFormat; *p != '\0'; ++p) {
        const char* pszNumber;
        int n = 0;
        if (*p != '%' || p[1] == '\0') {
            str += *p;
        } else if (p[1] == '%') {
            str += '%';
            ++p;
        } else if (PartOfCode(parts, p[1], pszNumber, n)) {
            AppendNumber(str, pszNumber, n);
            ++p;
        } else {
            // Only the percent sign is copied; the next pass copies the character after it.
            str += *p;   // an unknown code is copied as it stands
        }
    }
    return str;
}

bool COleDateTime::operator==(const COleDateTime& other) const
{
    // Compares without rounding, so two dates that format alike to the second can still differ.
    return AfxDateToMoment(m_dt) == AfxDateToMoment(other.m_dt);
}

bool COleDateTime::operator!=(const COleDateTime& other) const
{
    return !(*this == other);
}

bool COleDateTime::operator<(const COleDateTime& other) const
{
    return AfxDateToMoment(m_dt) < AfxDateToMoment(other.m_dt);
}

bool COleDateTime::operator>(const COleDateTime& other) const
{
    return other < *this;
}

bool COleDateTime::operator<=(const COleDateTime& other) const
{
    return !(other < *this);
}

bool COleDateTime::operator>=(const COleDateTime& other) const
{
    return !(*this < other);
}
