// The parts of an ISO 8601 moment one at a time: every part that is cut
// short, or followed by anything, refuses the whole text; a zone moves the
// moment to UTC also across 1970 and refuses a moment it moves off the
// calendar.
#include <gtest/gtest.h>

#include <string>

#include "text/IsoDateTime.h"

namespace {

struct SCase {
    const char* pszText;
    bool bBasic;
    const char* pszUtc;   // null: refused
};

TEST(IsoDateTimeForms, EachPartIsReadWhole)
{
    const SCase cases[] = {
        // Date.
        {"2000-02-29", false, "2000-02-29 00:00:00"},
        {"1900-02-29", false, nullptr},
        {"2100-02-29", false, nullptr},
        {"2026-04-31", false, nullptr},
        {"2026-1222", false, nullptr},
        {"2026-12-2", false, nullptr},
        {"2026-12-22x", false, nullptr},
        {"2026-12-22 ", false, nullptr},
        {"202612", true, nullptr},
        // The basic form also takes the extended one.
        {"2026-12-22T13:05", true, "2026-12-22 13:05:00"},
        // Clock.
        {"2026-12-22T13:", false, nullptr},
        {"2026-12-22T13:5", false, nullptr},
        {"2026-12-22T13:05:", false, nullptr},
        {"2026-12-22T13:05:9", false, nullptr},
        {"2026-12-22T13:05:09,75", false, "2026-12-22 13:05:09"},
        {"2026-12-22T13:05:09.", false, nullptr},
        {"2026-12-22T13:05:09,Z", false, nullptr},
        {"2026-12-22T13:60", false, nullptr},
        {"2026-12-22T13:05:60", false, nullptr},
        {"20261222T1305", true, "2026-12-22 13:05:00"},
        {"20261222T130509", true, "2026-12-22 13:05:09"},
        {"20261222T13", true, nullptr},
        // Zone.
        {"2026-12-22T13:05Q", false, nullptr},
        {"2026-12-22T13:05+1", false, nullptr},
        {"2026-12-22T13:05+01:3", false, nullptr},
        {"2026-12-22T13:05+01:60", false, nullptr},
        {"2026-12-22T13:05+01:00Z", false, nullptr},
        {"2026-12-22T13:05Z ", false, nullptr},
        {"2026-12-22T13:05-00", false, "2026-12-22 13:05:00"},
        // Across the start of 1970, where the minutes count goes negative.
        {"1969-12-31T23:30-01:00", false, "1970-01-01 00:30:00"},
        {"1960-01-01T00:30+01:00", false, "1959-12-31 23:30:00"},
        {"1960-03-01T00:00:59+00:01", false, "1960-02-29 23:59:59"},
        {"1969-12-31T01:00+01:00", false, "1969-12-31 00:00:00"},
        // Moved off the years the date class has.
        {"9999-12-31T23:30-01:00", false, nullptr},
        {"0100-01-01T00:30+01:00", false, nullptr},
        {"0100-01-01T00:30-01:00", false, "0100-01-01 01:30:00"},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.pszText);
        CIsoMoment moment;
        const bool bParsed = ParseIsoMoment(test.pszText, test.bBasic, moment);
        ASSERT_EQ(bParsed, test.pszUtc != nullptr);
        if (bParsed) {
            EXPECT_EQ(FormatIsoDateTime(moment), test.pszUtc);
        }
    }
}

TEST(IsoDateTimeForms, ClockAlone)
{
    const struct {
        const char* pszText;
        const char* pszClock;   // null: refused
    } cases[] = {
        {"13:05", "13:05:00"},
        {"13:05:09.250", "13:05:09"},
        {"00:00:00", "00:00:00"},
        {"13:05 ", nullptr},
        {"1305", nullptr},
        {"13:05Z", nullptr},
        {"24:00", nullptr},
        {"", nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.pszText);
        CIsoMoment moment;
        moment.nYear = 2026;
        moment.nMonth = 12;
        moment.nDay = 22;
        const bool bParsed = ParseIsoClock(test.pszText, moment);
        ASSERT_EQ(bParsed, test.pszClock != nullptr);
        if (bParsed) {
            // The date parts are left as they were.
            EXPECT_EQ(FormatIsoDateTime(moment), std::string("2026-12-22 ") + test.pszClock);
            EXPECT_TRUE(moment.bHasTime);
        }
    }
}

} // namespace
