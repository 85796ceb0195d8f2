// Which date and time fields the sort reads, found by walking the schema.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DateSortFixture.h"
#include "LogCapture.h"
#include "kvUtil.h"

namespace {

using Access = CKTranDBTestAccess;

// Logged at level 1 when an enumeration starts on a closed database; compared whole, newline
// included.
const char* const kNotOpen = "CKTranDB - TranDB is not open\n";

// One schema and what the search makes of it. The search moves the same walk position that callers
// of GetNextFieldInfo use, so pszNext also tells how far it read.
struct SSearchCase {
    const char* pszName;
    unsigned long dwApplicationType;
    std::vector<SSortField> fields;
    const char* pszPresetTime;   // what the time field id held before
    const char* pszDate;
    const char* pszTime;
    const char* pszNext;         // where a caller's field walk goes on; "" at the end
};

// The type defaults to a date even for code 9, since the code in the flags picks the field and not
// the type.
SSortField F(const char* pszId, unsigned long dwFlags, KFIELDTYPE eType = KFT_DATE)
{
    return {pszId, dwFlags, eType};
}

// The field id that GetNextFieldInfo gives now, "" at the end of the walk.
std::string NextFieldId(CKTranDB& db)
{
    // Each call moves the walk on by one field. A result other than KRC_OK reads as the end.
    CString strId, strName;
    KFIELDTYPE eType = KFT_INTEGER;
    unsigned long dwFlags = 0;
    unsigned short wOrder = 0;
    return db.GetNextFieldInfo(strId, strName, eType, dwFlags, wOrder) == KRC_OK ? std::string(strId) : "";
}

// In the first case 8b replaces 8a and 9a completes the pair, so the search stops there and 8c is
// next. For type 3 without a code 11, a second pass stops at 8a and leaves 8b next. In the flags
// case 0x20000008 counts as 8 and 0x00010009 as 9, while 0x00090000 has code 0 and is passed over.
TEST(DateSortFieldSearch, PicksFieldsByCode)
{
    const SSearchCase aCases[] = {
        // Type 2: the last of each code before both have been met.
        {"8a 8b 9a 8c", 2, {F("8a", 8), F("8b", 8), F("9a", 9), F("8c", 8)}, "", "8b", "9a", "8c"},
        {"9a 9b 8a", 2, {F("9a", 9), F("9b", 9), F("8a", 8), F("x", 3)}, "", "8a", "9b", "x"},
        {"date codes only", 2, {F("8a", 8), F("x", 1), F("8b", 8)}, "old", "8b", "old", ""},
        {"time codes only", 2, {F("9a", 9), F("9b", 9)}, "", "", "9b", ""},
        {"code is the low 16 bits", 2,
         {F("a", 0x20000008), F("c", 0x00090000), F("b", 0x00010009), F("d", 8)}, "", "a", "b", "d"},
        // Type 3: the first code 11, else the first code 8; never a time.
        {"code 11 before 8", 3, {F("8a", 8), F("9a", 9, KFT_TIME), F("11a", 11), F("11b", 11)}, "", "11a", "",
         "11b"},
        {"code 8 when no 11", 3, {F("9a", 9, KFT_TIME), F("8a", 8), F("8b", 8)}, "", "8a", "", "8b"},
        {"neither code", 3, {F("9a", 9, KFT_TIME), F("x", 2)}, "", "", "", ""},
        // Other application types are never searched.
        {"type 1", 1, {F("8a", 8), F("9a", 9)}, "", "", "", "9a"},
    };
    for (const SSearchCase& c : aCases) {
        CSortDb db(c.dwApplicationType, c.fields);
        // A search that meets no code 9 leaves the old time field id standing, as the case with
        // date codes only shows.
        Access::SortTimeField(db.Db()) = c.pszPresetTime;
        // A caller's walk stands on the first field.
        CString strId, strName;
        KFIELDTYPE eType = KFT_INTEGER;
        unsigned long dwFlags = 0;
        unsigned short wOrder = 0;
        ASSERT_EQ(db.Db().GetFirstFieldInfo(strId, strName, eType, dwFlags, wOrder), KRC_OK);

        Access::GetSortFldInfo(db.Db());
        EXPECT_STREQ(Access::SortDateField(db.Db()), c.pszDate) << c.pszName;
        EXPECT_STREQ(Access::SortTimeField(db.Db()), c.pszTime) << c.pszName;
        EXPECT_EQ(NextFieldId(db.Db()), c.pszNext) << c.pszName;
    }
}

// The later date goes in first, so sorting would show as labels 1, 0. A search would have read
// both fields and left the walk at its end instead of before Time.
TEST(DateSortFieldSearch, OtherApplicationTypeSortsNothingAndLeavesTheWalk)
{
    CSortDb db(4);
    db.Add(1, 9.0);
    db.Add(1, 3.0);
    CString strId, strName;
    KFIELDTYPE eType = KFT_INTEGER;
    unsigned long dwFlags = 0;
    unsigned short wOrder = 0;
    ASSERT_EQ(db.Db().GetFirstFieldInfo(strId, strName, eType, dwFlags, wOrder), KRC_OK);

    CPtrArray group;
    db.FillGroup(group);
    SetLastKestError(0);
    LogCapture log;
    EXPECT_EQ(Access::SortByDate(db.Db(), group), KRC_NODATA);
    EXPECT_EQ(CSortDb::Labels(group), (std::vector<int>{0, 1}));
    EXPECT_TRUE(Access::SortDateField(db.Db()).IsEmpty());
    EXPECT_EQ(NextFieldId(db.Db()), "Time");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(GetLastKestError(), 0u);
}

TEST(DateSortFieldSearch, ClosedDatabaseLeavesGroupUnsorted)
{
    struct SCase {
        unsigned long dwApplicationType;
        size_t nMessages;   // each enumeration that starts reports it once
    };
    // Type 3 looks for code 11 and then starts over for code 8, so each sort reports the closed
    // database twice; type 2 makes one pass.
    const SCase aCases[] = {{2, 1}, {3, 2}};
    for (const SCase& c : aCases) {
        CSortDb db(c.dwApplicationType, {F("Date", 8), F("Other", 11)});
        db.Add(1, 9.0);
        db.Add(1, 3.0);
        // Close keeps the records, and FillGroup reads the record list directly, so a group can
        // still be built.
        db.Db().Close();
        CPtrArray group;
        db.FillGroup(group);
        // Nothing found: every sort searches again.
        for (int nRound = 0; nRound < 2; ++nRound) {
            SetLastKestError(0);
            LogCapture log;
            EXPECT_EQ(Access::SortByDate(db.Db(), group), KRC_NODATA);
            EXPECT_EQ(log.Texts(1), std::vector<std::string>(c.nMessages, kNotOpen)) << c.dwApplicationType;
            EXPECT_EQ(GetLastKestError(), KERR_DB_NOT_OPEN);
            EXPECT_EQ(CSortDb::Labels(group), (std::vector<int>{0, 1}));
        }
    }
}

// The first sort stores the field ids it finds. The second uses them without an enumeration, which
// would have been logged on the closed database.
TEST(DateSortFieldSearch, FoundFieldsServeClosedDatabase)
{
    CSortDb db(2);
    db.Add(1, 9.0);
    db.Add(1, 3.0);
    CPtrArray group;
    db.FillGroup(group);
    ASSERT_EQ(Access::SortByDate(db.Db(), group), KRC_OK);
    EXPECT_EQ(CSortDb::Labels(group), (std::vector<int>{1, 0}));

    db.Db().Close();
    CPtrArray again;
    db.FillGroup(again);
    LogCapture log;
    EXPECT_EQ(Access::SortByDate(db.Db(), again), KRC_OK);
    EXPECT_EQ(CSortDb::Labels(again), (std::vector<int>{1, 0}));
    EXPECT_TRUE(log.Entries().empty());
}

// One record needs no comparing, but the field ids must still be found and stored.
TEST(DateSortFieldSearch, SearchRunsEvenForGroupOfOne)
{
    CSortDb db(2);
    db.Add(1, 9.0);
    CPtrArray group;
    db.FillGroup(group);
    EXPECT_EQ(Access::SortByDate(db.Db(), group), KRC_OK);
    EXPECT_STREQ(Access::SortDateField(db.Db()), "Date");
    EXPECT_STREQ(Access::SortTimeField(db.Db()), "Time");
}

}  // namespace
