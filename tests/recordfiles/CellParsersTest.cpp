// The text forms of field values in data files: each parser takes exactly
// its form, the whole cell, and refuses a cell that only starts like one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "recordfiles/Values.h"

namespace {

// The moment as "yyyy-mm-dd hh:mm:ss", or "refused".
std::string MomentText(bool bParsed, const COleDateTime& dt)
{
    // The moment is not looked at after a refusal, so these tests say nothing about what a parser
    // leaves in it.
    if (!bParsed)
        return "refused";
    // Date and time are both written out, so a date cell that picked up a stray time, or a time
    // cell on the wrong day, fails the comparison. The text is copied into the returned string
    // before the temporary that Format yields goes away.
    return static_cast<const char*>(dt.Format("%Y-%m-%d %H:%M:%S"));
}

struct SCase {
    const char* pszCell;
    const char* pszExpected;   // the value as text, "refused" when the cell is refused
};

// Both ends of the 32-bit range are pinned: -2147483648 is taken, while 2147483648 and
// -2147483649, one step outside, are refused. A plus sign and leading zeros are accepted and
// vanish from the value, but a sign needs a digit after it.
TEST(CellParsers, Integers)
{
    const SCase cases[] = {
        {"-2147483648", "-2147483648"},
        {"+7", "7"},
        {"007", "7"},
        {"+", "refused"},
        {"-", "refused"},
        {"", "refused"},
        {"2147483648", "refused"},
        // Far past 32 bits: refused before the digits could overflow the
        // accumulator itself.
        {"99999999999999999999999", "refused"},
        {"-2147483649", "refused"},
        {"1-", "refused"},
        {"1.0", "refused"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszCell);
        std::int32_t nValue = 0;
        const bool bParsed = ParseInteger(c.pszCell, nValue);
        // The conditional yields a std::string in both branches, so the texts are compared and not
        // their addresses.
        EXPECT_EQ(bParsed ? std::to_string(nValue) : "refused", c.pszExpected);
    }
}

TEST(CellParsers, Decimals)
{
    const struct {
        const char* pszCell;
        bool bParsed;
        // Compared only when the cell is accepted; the zero in refused rows is filler.
        double dValue;
    } cases[] = {
        {"-1.5e3", true, -1500.0},
        {"+.5", true, 0.5},
        {"1e-400", true, 0.0},   // underflow is the nearest double
        {"1e400", false, 0.0},
        {".", false, 0.0},
        {"+-", false, 0.0},
        {"e", false, 0.0},
        {"", false, 0.0},
        {"1.5.2", false, 0.0},
        {"nan", false, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCell);
        // No row expects -42, so a parser that reports success without storing a value fails even
        // where 0.0 is expected.
        double dValue = -42.0;
        // A wrong verdict ends the test here, and the rows after it are not run.
        ASSERT_EQ(ParseDecimal(c.pszCell, dValue), c.bParsed);
        if (c.bParsed) {
            EXPECT_DOUBLE_EQ(dValue, c.dValue);
        }
    }
}

TEST(CellParsers, Booleans)
{
    const SCase cases[] = {
        {"TRUE", "1"}, {"False", "0"}, {"1", "1"}, {"0", "0"}, {"yes", "refused"}, {"", "refused"}, {"01", "refused"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszCell);
        // Neither truth value, so success without a store shows up as "7".
        unsigned char bValue = 7;
        const bool bParsed = ParseBoolean(c.pszCell, bValue);
        // to_string widens the byte to an integer, giving the digit "1" and not the character with
        // code 1.
        EXPECT_EQ(bParsed ? std::to_string(bValue) : "refused", c.pszExpected);
    }
}

TEST(CellParsers, DatesTimesAndMoments)
{
    // A date gets midnight, and a time gets the day 1899-12-30. An offset is subtracted: 00:30 at
    // +01:00 becomes 23:30 on the day before, while a moment without one stays as written.
    // "2024-1-011" is as long as a good date, so checking the length alone would not refuse it.
    const struct {
        const char* pszKind;
        // One pointer type serves all three parsers, so their signatures must stay alike.
        bool (*pfnParse)(const std::string&, COleDateTime&);
        SCase c;
    } cases[] = {
        // The leap rules of the century years.
        {"date", &ParseDate, {"2000-02-29", "2000-02-29 00:00:00"}},
        {"date", &ParseDate, {"1900-02-29", "refused"}},
        {"date", &ParseDate, {"2024-04-31", "refused"}},
        {"date", &ParseDate, {"2024-00-10", "refused"}},
        {"date", &ParseDate, {"2024-12-00", "refused"}},
        {"date", &ParseDate, {"0100-01-01", "0100-01-01 00:00:00"}},
        {"date", &ParseDate, {"9999-12-31", "9999-12-31 00:00:00"}},
        {"date", &ParseDate, {"2024/01/01", "refused"}},
        {"date", &ParseDate, {"2024-0a-01", "refused"}},
        {"date", &ParseDate, {"2024-1-011", "refused"}},
        {"date", &ParseDate, {"2024-01-01 ", "refused"}},
        {"date", &ParseDate, {"20240101", "refused"}},
        {"time", &ParseTime, {"23:59:59", "1899-12-30 23:59:59"}},
        {"time", &ParseTime, {"07:30", "1899-12-30 07:30:00"}},
        {"time", &ParseTime, {"23:59:60", "refused"}},
        {"time", &ParseTime, {"23:60", "refused"}},
        {"time", &ParseTime, {"1a:00:00", "refused"}},
        {"time", &ParseTime, {"12:00:0b", "refused"}},
        {"time", &ParseTime, {"12-00-00", "refused"}},
        {"time", &ParseTime, {"7:30", "refused"}},
        {"datetime", &ParseDateTime, {"2026-12-22 13:05:09", "2026-12-22 13:05:09"}},
        {"datetime", &ParseDateTime, {"2026-12-22T13:05", "2026-12-22 13:05:00"}},
        {"datetime", &ParseDateTime, {"2026-12-22T00:30+01:00", "2026-12-21 23:30:00"}},
        {"datetime", &ParseDateTime, {"2026-12-22", "refused"}},
        {"datetime", &ParseDateTime, {"2026-12-22T", "refused"}},
        {"datetime", &ParseDateTime, {"2026-12-22X13:05:09", "refused"}},
        {"datetime", &ParseDateTime, {"2026-12-32 13:05:09", "refused"}},
        {"datetime", &ParseDateTime, {"2026-12-22 24:00:00", "refused"}},
        {"datetime", &ParseDateTime, {"2026-12-22 13:05:09 ", "refused"}},
    };
    for (const auto& test : cases) {
        // The quotes make a trailing space in the cell visible in a failure message.
        SCOPED_TRACE(std::string(test.pszKind) + " '" + test.c.pszCell + "'");
        COleDateTime dt;
        const bool bParsed = test.pfnParse(test.c.pszCell, dt);
        EXPECT_EQ(MomentText(bParsed, dt), test.c.pszExpected);
    }
}

// Hours stop at 23 and are not carried into days, so "1:24:00:00" is refused and does not become
// two days. The day part is required, even when it is zero.
TEST(CellParsers, TimeSpans)
{
    const SCase cases[] = {
        {"1:02:03:04", "1 02:03:04"},
        {"0:00:00:00", "0 00:00:00"},
        {"123456789:23:59:59", "123456789 23:59:59"},
        {"1234567890:00:00:00", "refused"},   // more day digits than the count takes
        {":02:03:04", "refused"},
        {"02:03:04", "refused"},
        {"x:02:03:04", "refused"},
        {"1:24:00:00", "refused"},
        {"1:02:03", "refused"},
        {"10", "refused"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszCell);
        COleDateTimeSpan ts;
        const bool bParsed = ParseTimeSpan(c.pszCell, ts);
        // Days are written separately because %H gives only the hours left over after whole days;
        // without them "1:02:03:04" and "0:02:03:04" would read the same.
        EXPECT_EQ(bParsed ? std::to_string(ts.GetDays()) + " " + static_cast<const char*>(ts.Format("%H:%M:%S"))
                          : "refused",
                  c.pszExpected);
    }
}

} // namespace
