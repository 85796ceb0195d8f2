// ISO 8601 moments as exports write them, converted to UTC where they carry
// a zone: the conversion must carry across days, months, years and leap
// days, and anything that is not a whole moment must be refused.
#include <gtest/gtest.h>

#include <string>

#include "text/IsoDateTime.h"

namespace {

TEST(IsoDateTime, ZonesConvertToUtcAcrossCalendarBoundaries)
{
    struct CCase {
        const char* pszText;
        bool bBasic;
        const char* pszUtc;   // null: refused
    };
    const CCase cases[] = {
        {"2026-12-22 13:05:09", false, "2026-12-22 13:05:09"},
        {"2026-12-22T13:05", false, "2026-12-22 13:05:00"},
        {"2026-12-22T13:05:09.250Z", false, "2026-12-22 13:05:09"},
        {"2027-01-01T00:30+01:00", false, "2026-12-31 23:30:00"},
        {"2026-12-31T23:30-0100", false, "2027-01-01 00:30:00"},
        {"2028-03-01T01:00+02", false, "2028-02-29 23:00:00"},
        {"2026-03-01T01:00+02:00", false, "2026-02-28 23:00:00"},
        {"2026-12-22T13:05:09+05:45", false, "2026-12-22 07:20:09"},
        {"20261201T083000Z", true, "2026-12-01 08:30:00"},
        {"19850720", true, "1985-07-20 00:00:00"},
        {"20261201T083000Z", false, nullptr},
        {"2026-12-22T13:05+24:00", false, nullptr},
        {"2026-12-22T13:05Zulu", false, nullptr},
        {"2026-02-29T10:00Z", false, nullptr},
        {"2026-12-22T13", false, nullptr},
        {"--0401", true, nullptr},
        {"0099-12-31", false, nullptr},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszText);
        CIsoMoment moment;
        const bool bParsed = ParseIsoMoment(test.pszText, test.bBasic, moment);
        ASSERT_EQ(bParsed, test.pszUtc != nullptr);
        if (bParsed) {
            EXPECT_EQ(FormatIsoDateTime(moment), test.pszUtc);
        }
    }
}

} // namespace
