// COleDateTime and COleDateTimeSpan: a moment as a day number and a span as
// a day count, each with a status.
//
// Day 0.0 is 1899-12-30 00:00:00. The integer part counts days, the fraction
// the time of day; for a negative day number the fraction still counts
// forward from that day's midnight, so -1.25 is 1899-12-29 06:00. Calendar
// parts exist for the years 100 to 9999; outside that range the parts are
// refused (getters give -1, setters mark the object invalid).
#ifndef KTRAN_AFXDATE_H
#define KTRAN_AFXDATE_H

#include "KExport.h"
#include "afxstr.h"

class KTRANDB_EXPORT COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime();                       // day 0.0, valid
    COleDateTime(double dtSrc);           // the day number, valid
    COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);

    COleDateTime& operator=(double dtSrc);   // the day number, valid

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }

    // Calendar parts of a valid moment in range; -1 otherwise. Seconds are
    // whole seconds of the day number rounded to the nearest second.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;             // 1 = Sunday
    int GetDayOfYear() const;

    // 0 on success (status valid); 1 when a part is out of range, the object
    // then invalid with day number 0.0.
    int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
    int SetDate(int nYear, int nMonth, int nDay);
    int SetTime(int nHour, int nMin, int nSec);

    // strftime-like: %Y %m %d %H %M %S %y %%. Empty text for a moment that
    // has no calendar parts.
    CString Format(const char* pszFormat) const;

    // Chronological comparison of the moments the day numbers stand for.
    bool operator==(const COleDateTime& other) const;
    bool operator!=(const COleDateTime& other) const;
    bool operator<(const COleDateTime& other) const;
    bool operator>(const COleDateTime& other) const;
    bool operator<=(const COleDateTime& other) const;
    bool operator>=(const COleDateTime& other) const;

    double m_dt;
    DateTimeStatus m_status;
};

// The moment a day number stands for, as a number whose plain order is
// chronological: for d < 0, trunc(d) + |frac(d)|.
KTRANDB_EXPORT double AfxDateToMoment(double dt);

class KTRANDB_EXPORT COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan();                   // 0 days, valid
    COleDateTimeSpan(double dblSpanSrc);  // days, valid
    COleDateTimeSpan(long nDays, int nHours, int nMins, int nSecs);

    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }

    double GetTotalDays() const { return m_span; }
    long GetDays() const;      // whole days, toward zero
    int GetHours() const;      // of the remaining part of a day
    int GetMinutes() const;
    int GetSeconds() const;

    // %D whole days, %H %M %S the hours, minutes and seconds of the rest of
    // the day, two digits each; %% a percent sign.
    CString Format(const char* pszFormat) const;

    double m_span;
    DateTimeSpanStatus m_status;
};

#endif
