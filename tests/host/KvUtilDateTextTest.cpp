// Text forms of dates by selector and by pattern, and the patterns without
// seconds.
#include <gtest/gtest.h>

#include "kvUtil.h"

namespace {

// The hour 13 shows the 24-hour form, and the single-digit minute and second show the padding with
// zeros.
const COleDateTime kMoment(2026, 12, 22, 13, 5, 9);

TEST(KvUtilDateText, Selectors)
{
    const struct {
        unsigned long nSelector;
        const char* pszText;
    } kCases[] = {{1, "2026-12-22"}, {2, "13:05:09"}, {3, "2026-12-22 13:05:09"}};
    for (const auto& c : kCases) {
        // Begins with a text so that a result appended to the old value, instead of replacing it,
        // would fail.
        CString str("stale");
        EXPECT_EQ(kvDateToStr(kMoment, str, c.nSelector), KRC_OK);
        EXPECT_EQ(str, c.pszText);
    }
}

TEST(KvUtilDateText, CalendarRangeEnds)
{
    // The rows are the first day of year 100, the last second of 9999, and the value 0.0, which is
    // midnight of 1899-12-30, the day these date numbers count from.
    const struct {
        COleDateTime dt;
        const char* pszText;
    } kCases[] = {
        {COleDateTime(100, 1, 1, 0, 0, 0), "0100-01-01 00:00:00"},
        {COleDateTime(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59"},
        {COleDateTime(0.0), "1899-12-30 00:00:00"},
    };
    for (const auto& c : kCases) {
        CString str;
        EXPECT_EQ(kvDateToStr(c.dt, str, 3), KRC_OK);
        EXPECT_EQ(str, c.pszText);
    }
}

// The module renders short times by asking for the pattern, then formatting
// with it.
TEST(KvUtilDateText, PatternsWithoutSeconds)
{
    const struct {
        unsigned long nSelector;
        const char* pszPattern;
        const char* pszText;
    } kCases[] = {{2, "%H:%M", "13:05"}, {3, "%Y-%m-%d %H:%M", "2026-12-22 13:05"}};
    for (const auto& c : kCases) {
        CString strPattern("stale");
        // The pattern feeds the formatting call below, so a failure here ends the test instead of
        // formatting with a bad pattern.
        ASSERT_EQ(GetDateTimeNoSecFormatString(strPattern, c.nSelector, 0, 1024), KRC_OK);
        EXPECT_EQ(strPattern, c.pszPattern);
        CString strText;
        EXPECT_EQ(kvDateToStr(kMoment, strPattern, strText), KRC_OK);
        EXPECT_EQ(strText, c.pszText);
    }
}

TEST(KvUtilDateText, NoSecondsPatternRefusesOtherSelectors)
{
    // Selector 1 is the date alone and has no seconds to leave out; 0 and 4 lie on either side of
    // the known selectors.
    for (unsigned long nSelector : {0ul, 1ul, 4ul}) {
        SCOPED_TRACE(nSelector);
        CString strPattern("stale");
        SetLastKestError(0);
        EXPECT_EQ(GetDateTimeNoSecFormatString(strPattern, nSelector, 0, 1024), KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), KERR_UNKNOWN);
        EXPECT_TRUE(strPattern.IsEmpty());
    }
}

// Sets a status on a date built from a number. The tables pass 1000.0, an ordinary day in 1902, so
// a refusal can only come from the status.
COleDateTime WithStatus(double dt, COleDateTime::DateTimeStatus eStatus)
{
    COleDateTime d(dt);
    d.SetStatus(eStatus);
    return d;
}

// A date without calendar parts, or an unknown selector, gives no text.
TEST(KvUtilDateText, RefusedDates)
{
    // The two range rows lie one day outside the limits: 2958465 is still 9999-12-31 and -657434
    // is still 0100-01-01. The selector rows use a good date, so there only the selector can be at
    // fault.
    const struct {
        const char* pszName;
        COleDateTime dt;
        unsigned long nSelector;
    } kCases[] = {
        {"no date", COleDateTime(KDATE_NONE), 1},
        {"after 9999", COleDateTime(2958466.0), 1},   // 10000-01-01
        {"before 100", COleDateTime(-657435.0), 3},    // 0099-12-31
        {"invalid status", WithStatus(1000.0, COleDateTime::invalid), 1},
        {"null status", WithStatus(1000.0, COleDateTime::null), 2},
        {"selector 0", kMoment, 0},
        {"selector 4", kMoment, 4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszName);
        CString str("stale");
        // Cleared for each row, so the code read below was set by this call and not left by an
        // earlier one.
        SetLastKestError(0);
        EXPECT_EQ(kvDateToStr(c.dt, str, c.nSelector), KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), KERR_UNKNOWN);
        EXPECT_TRUE(str.IsEmpty());
    }
}

TEST(KvUtilDateText, PatternFormRefusesWhatItCannotFormat)
{
    const struct {
        const char* pszName;
        COleDateTime dt;
        // The null pattern is paired with a good date and the bad dates with a good pattern, so
        // each row has a single reason to be refused.
        const char* pszPattern;
    } kCases[] = {
        {"no date", COleDateTime(KDATE_NONE), "%H:%M"},
        {"invalid status", WithStatus(1000.0, COleDateTime::invalid), "%H:%M"},
        {"null pattern", kMoment, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszName);
        CString str("stale");
        SetLastKestError(0);
        EXPECT_EQ(kvDateToStr(c.dt, c.pszPattern, str), KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), KERR_UNKNOWN);
        // On refusal the old text is cleared, so a caller that ignores the return code shows
        // nothing rather than a stale date.
        EXPECT_TRUE(str.IsEmpty());
    }
}

}  // namespace
