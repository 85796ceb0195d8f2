// Equality of two field values as matching sees it: numbers and dates
// exactly, binary values always, strings leniently.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FaultGuard.h"
#include "StoreFixture.h"
#include "afxfault.h"

using namespace storetest;

namespace {

constexpr char kStripSet[] = " .,;-()'\r\n\t~!@#$%^&*_+=<>?/";

tagKFIELD Text(const char* psz)
{
    tagKFIELD value{};
    value.pszValue = psz;
    return value;
}

class MatchingValueTest : public ::testing::Test {
protected:
    int Equal(KFIELDTYPE eType, const tagKFIELD& a, const tagKFIELD& b, int bEmptyEqual = 1)
    {
        return CKTranDBTestAccess::IsEqual(m_db.Db(), eType, a, b, bEmptyEqual);
    }
    int StringsEqual(const char* a, const char* b, int bEmptyEqual = 1)
    {
        return Equal(KFT_STRING, Text(a), Text(b), bEmptyEqual);
    }

    CStoreDb m_db;
};

// Every byte but NUL between two letters: it vanishes exactly when it is one
// of the 27 characters of the strip set.
TEST_F(MatchingValueTest, ExactlyTheStripSetIsIgnored)
{
    ASSERT_EQ(std::strlen(kStripSet), 27u);
    for (int c = 1; c < 256; ++c) {
        const char achWithByte[] = {'a', static_cast<char>(c), 'b', 0};
        const bool bStripped = std::strchr(kStripSet, c) != nullptr;
        EXPECT_EQ(StringsEqual(achWithByte, "ab"), bStripped) << "byte 0x" << std::hex << c;
        EXPECT_EQ(StringsEqual("AB", achWithByte, 0), bStripped) << "byte 0x" << std::hex << c;
    }
}

TEST_F(MatchingValueTest, PunctuationOutsideTheSetCounts)
{
    for (const char c : {':', '"', '\\', '[', ']', '{', '}', '|', '`', '\x01', '\xE9'}) {
        const char achWithByte[] = {'a', c, 'b', 0};
        EXPECT_EQ(StringsEqual(achWithByte, "ab"), 0) << "byte 0x" << std::hex << (static_cast<int>(c) & 0xFF);
    }
}

TEST_F(MatchingValueTest, StringRules)
{
    const struct {
        const char* a;
        const char* b;
        int bEmptyEqual;
        int bExpected;
    } cases[] = {
        // A missing string is as good as an empty one, whatever the code.
        {nullptr, nullptr, 0, 1},
        {nullptr, "", 0, 1},
        {"", nullptr, 1, 1},
        {nullptr, "x", 1, 0},
        {"x", nullptr, 1, 0},
        {nullptr, "--", 1, 0},
        // Two empty strings match except for the strict code...
        {"", "", 1, 1},
        {"", "", 0, 0},
        // ...but strings that only become empty by stripping do.
        {"--", "", 0, 1},
        {"()", "", 0, 1},
        {" ", "  ", 0, 1},
        {"Smith", "SMITH", 0, 1},
        {"Smith, J.", "smith j", 1, 1},
        {"O'Brien, Pat", "OBrien Pat", 1, 1},
        {"Smith:J", "Smith J", 1, 0},
        {"abc", "abd", 1, 0},
        {"ab", "abc", 1, 0},
        // Only A-Z fold; bytes above 0x7F compare as they are.
        {"caf\xE9", "CAF\xE9", 1, 1},
        {"caf\xE9", "caf\xC9", 1, 0},
        // The letters at both ends of the range fold; bytes beyond it that
        // are also 0x20 apart do not.
        {"AZaz", "azAZ", 1, 1},
        {"x[y\\", "x{y|", 1, 0},
        // A difference in case anywhere, the last byte included.
        {"abcdefghijK", "ABCDEFGHIJk", 1, 1},
        {"abcdefghijK", "ABCDEFGHIJl", 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringsEqual(c.a, c.b, c.bEmptyEqual), c.bExpected)
            << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)") << " emptyEqual " << c.bEmptyEqual;
}

// Stripping needs buffers; without them strings that differ count as
// different, while strings equal as given need none.
TEST_F(MatchingValueTest, StringsThatCannotBeStrippedAreDifferent)
{
    FaultGuard guard;
    for (long nOkBefore : {0L, 1L}) {
        AfxFaultArm(nOkBefore, AFX_FAULT_MEMORY);
        EXPECT_EQ(StringsEqual("a-b", "ab"), 0) << nOkBefore;
        EXPECT_EQ(StringsEqual("ab", "AB"), 1) << nOkBefore;
        AfxFaultDisarm();
    }
    EXPECT_EQ(StringsEqual("a-b", "ab"), 1);
}

tagKFIELD Int(int n)
{
    tagKFIELD v{};
    v.nValue = n;
    return v;
}
tagKFIELD Dbl(double d)
{
    tagKFIELD v{};
    v.dValue = d;
    return v;
}
tagKFIELD Word(std::uint32_t dw)
{
    tagKFIELD v{};
    std::memcpy(&v, &dw, sizeof dw);
    return v;
}
tagKFIELD Block(const unsigned char* pb)
{
    tagKFIELD v{};
    v.pbValue = pb;
    return v;
}

TEST_F(MatchingValueTest, EachTypeComparesByItsOwnRule)
{
    static const unsigned char abBlock1[] = {1, 0, 0, 0, 'x'};
    static const unsigned char abBlock2[] = {2, 0, 0, 0, 'y', 'z'};
    const double dSum = 0.1 + 0.2;
    const struct {
        const char* pszName;
        KFIELDTYPE eType;
        tagKFIELD a;
        tagKFIELD b;
        int bExpected;
    } cases[] = {
        {"int equal", KFT_INTEGER, Int(-7), Int(-7), 1},
        {"int differ", KFT_INTEGER, Int(7), Int(8), 0},
        {"float exact", KFT_FLOAT, Dbl(dSum), Dbl(dSum), 1},
        {"float near", KFT_FLOAT, Dbl(dSum), Dbl(0.3), 0},
        // The whole word counts, not just its low byte.
        {"bool equal", KFT_BOOLEAN, Word(1), Word(1), 1},
        {"bool differ", KFT_BOOLEAN, Word(0), Word(1), 0},
        {"bool high byte", KFT_BOOLEAN, Word(0x101), Word(0x001), 0},
        {"date equal", KFT_DATE, Dbl(45000.0), Dbl(45000.0), 1},
        {"date other time", KFT_DATE, Dbl(45000.25), Dbl(45000.5), 0},
        {"time differ", KFT_TIME, Dbl(0.25), Dbl(0.250001), 0},
        {"datetime equal", KFT_DATETIME, Dbl(45000.75), Dbl(45000.75), 1},
        {"datetime no date both", KFT_DATETIME, Dbl(KDATE_NONE), Dbl(KDATE_NONE), 1},
        {"datetime no date one", KFT_DATETIME, Dbl(KDATE_NONE), Dbl(45000.0), 0},
        {"span equal", KFT_TIMESPAN, Dbl(1.5), Dbl(1.5), 1},
        {"span differ", KFT_TIMESPAN, Dbl(1.5), Dbl(-1.5), 0},
        // Binary values are present or not; their bytes never count.
        {"binary differ", KFT_BINARY, Block(abBlock1), Block(abBlock2), 1},
        {"binary null", KFT_BINARY, Block(nullptr), Block(abBlock1), 1},
        {"type 0", static_cast<KFIELDTYPE>(0), Int(1), Int(1), 0},
        {"type 10", static_cast<KFIELDTYPE>(10), Int(1), Int(1), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Equal(c.eType, c.a, c.b), c.bExpected) << c.pszName;
        EXPECT_EQ(Equal(c.eType, c.a, c.b, 0), c.bExpected) << c.pszName << " (strict code)";
    }
}

}  // namespace
