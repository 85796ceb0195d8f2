// Text forms of integers, doubles and booleans.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "kvUtil.h"

namespace {

// Runs tables of values through kvitoa, kvftoa and kvBoolToStr and compares the text each call
// writes into a CString. Where the string starts as "stale", the expected text also shows that the
// call replaces old content instead of appending to it. Finite doubles are read back with strtod
// as well, which ties the text to the exact value.
TEST(KvUtilNumberText, IntegersInDecimal)
{
    const struct {
        int nValue;
        const char* pszText;
    } kCases[] = {{0, "0"}, {-1, "-1"}, {42, "42"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
    for (const auto& c : kCases) {
        CString str("stale");
        EXPECT_EQ(kvitoa(c.nValue, str), KRC_OK);
        EXPECT_EQ(str, c.pszText);
    }
}

// The shortest text that reads back as the same double: fewer digits than
// 17 where they suffice, all 17 where they are needed, and no exponent
// where the plain form is shorter.
TEST(KvUtilNumberText, DoublesInShortestExactForm)
{
    // 1 / 3.0 reads back from 16 digits, while 0.1 + 0.2 needs 17 because 0.3 is a different
    // double. 100 takes three characters against five for 1e+02, so it stays plain; 1e21 would
    // take 22 plain digits and gets an exponent.
    const struct {
        double dValue;
        const char* pszText;
    } kCases[] = {
        {0.1, "0.1"},
        {1e300, "1e+300"},
        {-2.5, "-2.5"},
        {1 / 3.0, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {KDATE_NONE, "1.7e+308"},
        {0.0, "0"},
        {123456789.0, "123456789"},
        {100.0, "100"},
        {-40.0, "-40"},
        {1000.0, "1000"},
        {1e21, "1e+21"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszText);
        CString str;
        ASSERT_EQ(kvftoa(c.dValue, str), KRC_OK);
        EXPECT_EQ(str, c.pszText);
        // Exact comparison is intended: a text that is slightly off would read back as a
        // neighbouring double.
        EXPECT_EQ(std::strtod(str, nullptr), c.dValue);
    }
}

TEST(KvUtilNumberText, NonFiniteDoubles)
{
    // The sign of a NaN is dropped, that of an infinity is kept.
    const struct {
        double dValue;
        const char* pszText;
    } kCases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : kCases) {
        CString str;
        EXPECT_EQ(kvftoa(c.dValue, str), KRC_OK);
        EXPECT_EQ(str, c.pszText);
    }
}

TEST(KvUtilNumberText, Booleans)
{
    // 0x100 has a zero low byte, so a conversion that looked at that byte alone would give FALSE.
    const struct {
        int bValue;
        const char* pszTrue;
        const char* pszFalse;
        const char* pszText;
    } kCases[] = {
        {1, nullptr, nullptr, "TRUE"},
        {0, nullptr, nullptr, "FALSE"},
        {-7, nullptr, nullptr, "TRUE"},        // any nonzero word is true
        {0x100, nullptr, nullptr, "TRUE"},
        {1, "yes", "no", "yes"},
        {0, "yes", "no", "no"},
        {0, "yes", nullptr, "FALSE"},         // each default stands alone
        {1, nullptr, "no", "TRUE"},
    };
    for (const auto& c : kCases) {
        CString str("stale");
        EXPECT_EQ(kvBoolToStr(c.bValue, str, c.pszTrue, c.pszFalse), KRC_OK);
        EXPECT_EQ(str, c.pszText);
    }
}

}  // namespace
