// Dates and spans: calendar parts <-> day numbers, the range that has
// parts, negative day numbers, chronological order and formatting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "afxdate.h"

namespace {

// The six calendar parts in the order that the COleDateTime constructor and SetDateTime take them,
// so a table row can serve both as input and as expected result.
struct Moment {
    int nYear, nMonth, nDay, nHour, nMinute, nSecond;
};

::testing::AssertionResult HasParts(const COleDateTime& dt, const Moment& m)
{
    // All six getters are read before comparing, so a mismatch prints the full date and time, not
    // only the first part that differs.
    Moment actual = {dt.GetYear(), dt.GetMonth(), dt.GetDay(), dt.GetHour(), dt.GetMinute(), dt.GetSecond()};
    if (actual.nYear == m.nYear && actual.nMonth == m.nMonth && actual.nDay == m.nDay
        && actual.nHour == m.nHour && actual.nMinute == m.nMinute && actual.nSecond == m.nSecond)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "parts " << actual.nYear << "-" << actual.nMonth << "-" << actual.nDay << " "
        << actual.nHour << ":" << actual.nMinute << ":" << actual.nSecond;
}

// Each getter returns -1 when the object has no date to show, so this value compares equal only if
// all six refuse.
const Moment kNoParts = {-1, -1, -1, -1, -1, -1};

TEST(AfxDateTime, PartsAndDayNumbersRoundTrip)
{
    struct Case {
        double dt;
        Moment m;
    };
    // Each row is checked in both directions, so it needs a whole second and the form of the day
    // number that the constructor itself produces. That is why -0.5 has a test of its own: noon of
    // day 0 is built as 0.5. Below zero the whole part picks the day and the fraction is the time
    // within it: -1.25 is day -1, December 29, plus a quarter day, 06:00.
    const Case aCases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0}},
        {1.0, {1899, 12, 31, 0, 0, 0}},
        {2.0, {1900, 1, 1, 0, 0, 0}},
        {60.0, {1900, 2, 28, 0, 0, 0}},
        {61.0, {1900, 3, 1, 0, 0, 0}},   // 1900 is no leap year
        {-1.0, {1899, 12, 29, 0, 0, 0}},
        {-1.25, {1899, 12, 29, 6, 0, 0}},
        {-365.5, {1898, 12, 30, 12, 0, 0}},
        {25569.0, {1970, 1, 1, 0, 0, 0}},
        {36585.0, {2000, 2, 29, 0, 0, 0}},
        {36585.75, {2000, 2, 29, 18, 0, 0}},
        {-657434.0, {100, 1, 1, 0, 0, 0}},
        {-657434.5, {100, 1, 1, 12, 0, 0}},
        {2958465.0, {9999, 12, 31, 0, 0, 0}},
        {2958465.0 + 86399.0 / 86400.0, {9999, 12, 31, 23, 59, 59}},
        {46378.0 + (13 * 3600 + 5 * 60 + 9) / 86400.0, {2026, 12, 22, 13, 5, 9}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.dt);
        EXPECT_TRUE(HasParts(COleDateTime(c.dt), c.m));
        COleDateTime dt(c.m.nYear, c.m.nMonth, c.m.nDay, c.m.nHour, c.m.nMinute, c.m.nSecond);
        EXPECT_EQ(dt.GetStatus(), COleDateTime::valid);
        // Seconds are not exact binary fractions of a day, so the comparison allows a few units of
        // rounding in the last place.
        EXPECT_DOUBLE_EQ(dt.m_dt, c.dt);
    }
}

TEST(AfxDateTime, ANegativeDayNumberCountsItsFractionForward)
{
    // -0.5 and 0.5 are the same moment: noon of day 0.
    EXPECT_TRUE(HasParts(COleDateTime(-0.5), {1899, 12, 30, 12, 0, 0}));
    EXPECT_TRUE(HasParts(COleDateTime(0.5), {1899, 12, 30, 12, 0, 0}));
    // Day -1 plus three quarters of a day is 18:00, although -1.75 is numerically below the -1.25
    // that stands for 06:00.
    EXPECT_TRUE(HasParts(COleDateTime(-1.75), {1899, 12, 29, 18, 0, 0}));
}

TEST(AfxDateTime, AddingDaysCrossesMonthsAndLeapDays)
{
    struct Case {
        Moment from;
        double dDays;
        Moment to;
    };
    // The rows cover the century rule: 2000 has a February 29, while 1900 and 2100 go straight to
    // March 1. Going from January 1, 2000 to January 1, 2001 therefore takes 366 days.
    const Case aCases[] = {
        {{1900, 2, 28, 0, 0, 0}, 1.0, {1900, 3, 1, 0, 0, 0}},
        {{2000, 2, 28, 0, 0, 0}, 1.0, {2000, 2, 29, 0, 0, 0}},
        {{2100, 2, 28, 0, 0, 0}, 1.0, {2100, 3, 1, 0, 0, 0}},
        {{1999, 12, 31, 12, 0, 0}, 0.5, {2000, 1, 1, 0, 0, 0}},
        {{2000, 1, 1, 0, 0, 0}, 366.0, {2001, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : aCases) {
        COleDateTime dt(c.from.nYear, c.from.nMonth, c.from.nDay, c.from.nHour, c.from.nMinute, c.from.nSecond);
        // Adding to the raw m_dt works here because each start date has a positive day number.
        // Below zero it would not: -1.25 + 0.5 is -0.75, which reads as 18:00 of day 0 and not
        // 18:00 of December 29.
        EXPECT_TRUE(HasParts(COleDateTime(dt.m_dt + c.dDays), c.to)) << c.from.nYear << " + " << c.dDays;
    }
}

TEST(AfxDateTime, PartsComeFromTheNearestSecond)
{
    struct Case {
        double dt;
        Moment m;
    };
    const double kSecond = 1.0 / 86400.0;
    // Rounding happens on the time of day, before the parts are split. In the fourth row the value
    // is about -1.9999965, so day -1 has a fraction just under one; it rounds to 24:00:00 and
    // carries forward to day 0, not back to day -2. The last row rounds down and so stays within
    // year 9999.
    const Case aCases[] = {
        {0.5 + 0.4 * kSecond, {1899, 12, 30, 12, 0, 0}},
        {0.5 + 0.6 * kSecond, {1899, 12, 30, 12, 0, 1}},
        {1.0 - 0.3 * kSecond, {1899, 12, 31, 0, 0, 0}},    // carries into the next day
        {-1.0 - (1.0 - 0.3 * kSecond), {1899, 12, 30, 0, 0, 0}},
        {2958465.0 + 86399.4 * kSecond, {9999, 12, 31, 23, 59, 59}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.dt);
        EXPECT_TRUE(HasParts(COleDateTime(c.dt), c.m));
    }
}

TEST(AfxDateTime, MomentsOutsideTheRangeHaveNoParts)
{
    struct Case {
        const char* pszName;
        double dt;
        COleDateTime::DateTimeStatus status;
    };
    // The first five rows have a valid status, so only the number can rule out the parts; the last
    // two have a usable number, so only the status can. The third row lies below 2958466, but its
    // 86399.8 seconds round to a full day and carry past the last date.
    const Case aCases[] = {
        {"before year 100", -657435.0, COleDateTime::valid},
        {"year 10000", 2958466.0, COleDateTime::valid},
        {"rounds up into year 10000", 2958466.0 - 0.2 / 86400.0, COleDateTime::valid},
        {"no date marker", 1.7e308, COleDateTime::valid},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), COleDateTime::valid},
        {"invalid status", 1000.0, COleDateTime::invalid},
        {"null status", 1000.0, COleDateTime::null},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        COleDateTime dt(c.dt);
        // The status is set after construction so that it replaces whatever the constructor chose
        // for the number.
        dt.SetStatus(c.status);
        EXPECT_TRUE(HasParts(dt, kNoParts));
        EXPECT_EQ(dt.GetDayOfWeek(), -1);
        EXPECT_EQ(dt.GetDayOfYear(), -1);
        EXPECT_STREQ(dt.Format("%Y-%m-%d"), "");
    }
}

TEST(AfxDateTime, SetDateTimeRefusesPartsOutOfRange)
{
    // Each row breaks one part, or the day against its month and year, and the first two are the
    // days just outside the range. Nothing is carried over: hour 24 or second 60 is refused, not
    // turned into the next day or minute.
    const Moment aBad[] = {
        {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0}, {2000, 0, 1, 0, 0, 0},
        {2000, 13, 1, 0, 0, 0}, {2000, 1, 0, 0, 0, 0},  {2000, 2, 30, 0, 0, 0},
        {2001, 2, 29, 0, 0, 0}, {2000, 4, 31, 0, 0, 0}, {2000, 1, 1, 24, 0, 0},
        {2000, 1, 1, -1, 0, 0}, {2000, 1, 1, 0, 60, 0}, {2000, 1, 1, 0, 0, 60},
    };
    for (const Moment& m : aBad) {
        SCOPED_TRACE(std::to_string(m.nYear) + "-" + std::to_string(m.nMonth) + "-" + std::to_string(m.nDay)
                     + " " + std::to_string(m.nHour) + ":" + std::to_string(m.nMinute) + ":"
                     + std::to_string(m.nSecond));
        // A nonzero start value shows that a refused call overwrites the old moment instead of
        // leaving it in place.
        COleDateTime dt(12345.5);
        EXPECT_EQ(dt.SetDateTime(m.nYear, m.nMonth, m.nDay, m.nHour, m.nMinute, m.nSecond), 1);
        EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(dt.m_dt, 0.0);
        // The 0.0 left behind is itself a real date, December 30, 1899, so it is the invalid
        // status that keeps the parts at -1.
        EXPECT_TRUE(HasParts(dt, kNoParts));
        EXPECT_EQ(COleDateTime(m.nYear, m.nMonth, m.nDay, m.nHour, m.nMinute, m.nSecond).GetStatus(),
                  COleDateTime::invalid);
    }

    COleDateTime dt;
    dt.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(dt.SetDateTime(9999, 12, 31, 23, 59, 59), 0) << "success makes the object valid again";
    EXPECT_EQ(dt.GetStatus(), COleDateTime::valid);
}

TEST(AfxDateTime, SetDateAndSetTime)
{
    COleDateTime dt(5.5);
    EXPECT_EQ(dt.SetDate(1899, 12, 28), 0);
    // The half day from 5.5 is gone: SetDate replaces the whole value and leaves midnight.
    EXPECT_EQ(dt.m_dt, -2.0);
    EXPECT_EQ(dt.SetTime(6, 0, 0), 0);
    EXPECT_EQ(dt.m_dt, 0.25) << "a time alone lies on day 0";
    EXPECT_EQ(dt.SetDateTime(1899, 12, 29, 18, 0, 0), 0);
    EXPECT_EQ(dt.m_dt, -1.75);
    EXPECT_EQ(dt.SetTime(24, 0, 0), 1);
    EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
}

TEST(AfxDateTime, ComparisonIsChronological)
{
    struct Case {
        double dtA;
        double dtB;
        int nOrder;   // -1 A earlier, 0 same moment, 1 A later
    };
    // Comparing the raw numbers would fail the first three rows. Counting the fraction forward
    // gives the real order: -1.75 becomes -1 + 0.75 = -0.25 and -1.25 becomes -0.75, so the first
    // is later.
    const Case aCases[] = {
        {-1.75, -1.25, 1},   // 18:00 and 06:00 of the same day
        {-0.5, 0.5, 0},
        {-0.25, 0.0, 1},
        {-1.25, 0.0, -1},
        {-2.0, -1.9, -1},
        {-1.0, -0.5, -1},
        {1.0, 2.0, -1},
        {3.5, 3.5, 0},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(std::to_string(c.dtA) + " vs " + std::to_string(c.dtB));
        COleDateTime a(c.dtA);
        COleDateTime b(c.dtB);
        EXPECT_EQ(a == b, c.nOrder == 0);
        EXPECT_EQ(a != b, c.nOrder != 0);
        EXPECT_EQ(a < b, c.nOrder < 0);
        EXPECT_EQ(a > b, c.nOrder > 0);
        EXPECT_EQ(a <= b, c.nOrder <= 0);
        EXPECT_EQ(a >= b, c.nOrder >= 0);
        EXPECT_EQ(b > a, c.nOrder < 0);
    }
}

TEST(AfxDateTime, FormatCodes)
{
    COleDateTime dt(2026, 12, 22, 13, 5, 9);
    struct Case {
        const char* pszFormat;
        const char* pszExpected;
    };
    // An unknown code such as %Q and a lone % at the end are copied as they stand, while %% gives
    // one percent sign.
    const Case aCases[] = {
        {"%Y-%m-%d %H:%M:%S", "2026-12-22 13:05:09"},
        {"%y/%m", "26/12"},
        {"100%% %Q %", "100% %Q %"},
        {"", ""},
    };
    for (const Case& c : aCases)
        EXPECT_STREQ(dt.Format(c.pszFormat), c.pszExpected) << c.pszFormat;

    // The year is padded to four digits, which shows only for years below 1000.
    EXPECT_STREQ(COleDateTime(-657434.0).Format("%Y-%m-%d"), "0100-01-01");
    EXPECT_STREQ(COleDateTime(-1.25).Format("%Y-%m-%d %H:%M"), "1899-12-29 06:00");
}

TEST(AfxDateTime, DayOfWeekAndOfYear)
{
    // Days run from 1 for Sunday to 7 for Saturday. The count must also wrap properly below zero:
    // -1.5 is noon of December 29, 1899, a Friday, hence 6.
    EXPECT_EQ(COleDateTime(0.0).GetDayOfWeek(), 7);   // a Saturday
    EXPECT_EQ(COleDateTime(1.0).GetDayOfWeek(), 1);
    EXPECT_EQ(COleDateTime(-1.5).GetDayOfWeek(), 6);
    EXPECT_EQ(COleDateTime(2026, 12, 22, 0, 0, 0).GetDayOfWeek(), 3);
    EXPECT_EQ(COleDateTime(2000, 12, 31, 0, 0, 0).GetDayOfYear(), 366);
    // 31 days of January, 28 of February and 1 of March make 60.
    EXPECT_EQ(COleDateTime(1900, 3, 1, 0, 0, 0).GetDayOfYear(), 60);
}

// ---------------------------------------------------------------------------
TEST(AfxDateTimeSpan, PartsAndFormat)
{
    struct Case {
        const char* pszName;
        COleDateTimeSpan span;
        long nDays;
        int nHours, nMinutes, nSeconds;
        const char* pszLong;    // "%D%H%M%S"
        const char* pszShort;   // "%D%H%M"
    };
    // A span is a plain signed length, so -0.5 is minus twelve hours, unlike a date, where the
    // fraction counts forward. Every nonzero part of a negative span is negative, but the text has
    // a minus sign only before the day count. Excess parts carry upward: 25 hours and 61 minutes
    // become 1 day, 2 hours and 1 minute.
    const Case aCases[] = {
        {"zero", COleDateTimeSpan(), 0, 0, 0, 0, "0000000", "00000"},
        {"parts", COleDateTimeSpan(1, 2, 3, 4), 1, 2, 3, 4, "1020304", "10203"},
        {"negative", COleDateTimeSpan(-(1.0 + 2 / 24.0 + 3 / 1440.0 + 4 / 86400.0)), -1, -2, -3, -4,
         "-1020304", "-10203"},
        {"under a day, negative", COleDateTimeSpan(-0.5), 0, -12, 0, 0, "0120000", "01200"},
        {"many days", COleDateTimeSpan(400, 23, 59, 59), 400, 23, 59, 59, "400235959", "4002359"},
        {"rounds to a whole day", COleDateTimeSpan(1.0 - 0.4 / 86400.0), 1, 0, 0, 0, "1000000", "10000"},
        {"parts overflowing", COleDateTimeSpan(0, 25, 61, 0), 1, 2, 1, 0, "1020100", "10201"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(c.span.GetStatus(), COleDateTimeSpan::valid);
        EXPECT_EQ(c.span.GetDays(), c.nDays);
        EXPECT_EQ(c.span.GetHours(), c.nHours);
        EXPECT_EQ(c.span.GetMinutes(), c.nMinutes);
        EXPECT_EQ(c.span.GetSeconds(), c.nSeconds);
        EXPECT_STREQ(c.span.Format("%D%H%M%S"), c.pszLong);
        EXPECT_STREQ(c.span.Format("%D%H%M"), c.pszShort);
    }
}

TEST(AfxDateTimeSpan, FormatCopiesOtherCharacters)
{
    COleDateTimeSpan span(2, 3, 4, 5);
    // %D is written without padding, while hours, minutes and seconds take two digits.
    EXPECT_STREQ(span.Format("%D days %H:%M:%S (%%) %Q"), "2 days 03:04:05 (%) %Q");
    EXPECT_DOUBLE_EQ(span.GetTotalDays(), 2.0 + 3 / 24.0 + 4 / 1440.0 + 5 / 86400.0);

    // The status alone decides here; the stored length still has its parts.
    span.SetStatus(COleDateTimeSpan::invalid);
    EXPECT_STREQ(span.Format("%D"), "");
}

} // namespace
