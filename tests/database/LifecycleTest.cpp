// The database object: construction by both factories, Open, Close, the
// application type and release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LifecycleTestUtil.h"
#include "LogCapture.h"
#include "kvUtil.h"

namespace {

// An owning database with a few fields, to be shared.
class LifecycleTest : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, but TearDown still runs. The two
    // fields added are the ones later tests count on when they expect a field count of 2.
    void SetUp() override
    {
        ASSERT_EQ(AllocCKTranDB(m_pOwner, 7, 0), KRC_OK);
        m_pOwner->Open();
        ASSERT_EQ(m_pOwner->AddField("name", "Name", KFT_STRING, 0x1, 1), KRC_OK);
        ASSERT_EQ(m_pOwner->AddField("when", "When", KFT_DATE, KFF_NO_COMPARE | 100, 2), KRC_OK);
        m_pOwner->Close();
    }
    void TearDown() override { FreeCKTranDB(m_pOwner); }

    // The map stays the property of m_pOwner. A database built on it must be gone before TearDown
    // frees the owner, so the tests release theirs in the body or let them go out of scope there.
    CMapStringToPtr* OwnerMap() { return DB::FieldMap(*m_pOwner); }

    // Starts null so that TearDown has a defined value to hand to FreeCKTranDB even if the
    // allocation in SetUp fails.
    CKTranDB* m_pOwner = nullptr;
};

struct ConstructionCase {
    const char* pszWhat;
    // Picks the factory overload: true passes OwnerMap(), false lets the database make its own
    // field map.
    bool bShared;
    unsigned long dwAppType;
    // An int and not a bool, because the value is expected back unchanged: the case that passes 5
    // must read 5, not 1.
    int bExclusion;
};

const ConstructionCase kConstructions[] = {
    {"own map, switch off", false, 0, 0},
    {"own map, switch on", false, 3, 5},
    {"shared map, switch off", true, 2, 0},
    {"shared map, switch on", true, 20, 1},
};

// Runs each row of the table through allocation, a look at the untouched state, and release.
// Nothing is opened, so the checks describe what construction alone leaves behind.
TEST_F(LifecycleTest, NewDatabaseIsClosedWithEmptyContainers)
{
    for (const ConstructionCase& c : kConstructions) {
        SCOPED_TRACE(c.pszWhat);
        CKTranDB* pDB = nullptr;
        if (c.bShared)
            ASSERT_EQ(AllocCKTranDB(pDB, c.dwAppType, OwnerMap(), c.bExclusion), KRC_OK);
        else
            ASSERT_EQ(AllocCKTranDB(pDB, c.dwAppType, c.bExclusion), KRC_OK);
        ASSERT_NE(pDB, nullptr);
        CKTranDB& db = *pDB;

        EXPECT_EQ(DB::IsOpen(db), 0);
        EXPECT_EQ(DB::Current(db), nullptr);
        EXPECT_EQ(DB::Prev(db), nullptr);
        EXPECT_EQ(DB::Next(db), nullptr);
        EXPECT_EQ(DB::FieldIter(db), nullptr);
        // These three are asserted, not expected, because the count checks below dereference them.
        ASSERT_NE(DB::RecordList(db), nullptr);
        ASSERT_NE(DB::SortedList(db), nullptr);
        ASSERT_NE(DB::RecordIdMap(db), nullptr);
        EXPECT_EQ(DB::RecordList(db)->GetCount(), 0);
        EXPECT_EQ(DB::SortedList(db)->GetCount(), 0);
        EXPECT_EQ(DB::RecordIdMap(db)->GetCount(), 0);
        EXPECT_EQ(DB::ExclusionRequested(db), c.bExclusion);
        EXPECT_EQ(DB::OwnsFieldMap(db), c.bShared ? 0 : 1);
        if (c.bShared) {
            EXPECT_EQ(DB::FieldMap(db), OwnerMap());
            // The two fields come from SetUp and are visible through the shared map although this
            // database was never opened.
            EXPECT_EQ(db.GetFieldCount(), 2);
        } else {
            ASSERT_NE(DB::FieldMap(db), nullptr);
            EXPECT_NE(DB::FieldMap(db), OwnerMap());
            EXPECT_EQ(db.GetFieldCount(), 0);
        }
        EXPECT_TRUE(DB::SortDateField(db).IsEmpty());
        EXPECT_TRUE(DB::SortTimeField(db).IsEmpty());
        EXPECT_EQ(db.GetApplicationType(), c.dwAppType);
        // A closed database reports both ends at once, so neither answer alone shows that there is
        // a current record.
        EXPECT_EQ(db.IsEof(), 1);
        EXPECT_EQ(db.IsBof(), 1);
        EXPECT_EQ(db.GetRecordCount(), 0);
        CKTranRec* pRecord = nullptr;
        // Moving is refused before Open, and the error code names the closed state, not the lack
        // of records.
        EXPECT_EQ(db.MoveFirst(pRecord), KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), KERR_DB_NOT_OPEN);
        EXPECT_EQ(FreeCKTranDB(pDB), KRC_OK);
        EXPECT_EQ(pDB, nullptr);
    }
}

TEST_F(LifecycleTest, ConstructorsCanBeUsedWithoutTheFactories)
{
    CKTranDB own(4, 0);
    // Destroyed before own, and both before TearDown frees the owner's map, so the borrowed map
    // outlives its user.
    CKTranDB shared(4, OwnerMap(), 1);
    EXPECT_EQ(DB::OwnsFieldMap(own), 1);
    EXPECT_EQ(DB::FieldMap(shared), OwnerMap());
    EXPECT_EQ(DB::ExcludedBuilt(shared), 1);
    // Both destroy themselves through their destructors at the end of scope.
}

TEST(LifecycleSharingFactory, NullMapIsRefused)
{
    LogCapture log;
    CKTranDB dummy(0, 0);
    // A non-null preset lets the test tell an output pointer left alone from one that was cleared:
    // on refusal the factory must do the former.
    CKTranDB* const pPreset = &dummy;
    CKTranDB* pDB = pPreset;
    EXPECT_EQ(AllocCKTranDB(pDB, 0, nullptr, 1), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_BAD_POINTER);
    EXPECT_EQ(pDB, pPreset);
    EXPECT_EQ(log.Texts(1), std::vector<std::string>{"AllocCKTranDB : Invalid field template map\n"});
}

TEST(LifecycleApplicationType, StoredAsGivenAndAnsweredWhileClosed)
{
    struct Case {
        unsigned long dwGiven;
        std::uint32_t dwExpected;
    };
    // The type is 32 bits wide whatever the width of the argument.
    const Case cases[] = {{0, 0}, {2, 2}, {20, 20}, {0xFFFFFFFFUL, 0xFFFFFFFFu}, {0x100000014UL, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dwGiven);
        CKTranDB* pDB = nullptr;
        ASSERT_EQ(AllocCKTranDB(pDB, c.dwGiven, 0), KRC_OK);
        // Where unsigned long has 64 bits, 0x100000014 is 2^32 + 20, and keeping the low 32 bits
        // leaves 20. The check comes before Open, and again after Close, so that both closed
        // states are covered.
        EXPECT_EQ(pDB->GetApplicationType(), c.dwExpected);
        pDB->Open();
        pDB->Close();
        EXPECT_EQ(pDB->GetApplicationType(), c.dwExpected);
        FreeCKTranDB(pDB);
    }
}

// Open starts from the record list's head; entries without records count
// as nodes like any other.
TEST(LifecycleOpen, PutsTheCursorOnTheFirstNode)
{
    for (int nEntries = 0; nEntries <= 3; ++nEntries) {
        SCOPED_TRACE(nEntries);
        // A fresh database for each round, since a second Open would not move the cursor. With 0
        // entries all three positions are null, with 1 only the current one is set, and from 2 on
        // the next one is nodes[1].
        CKTranDB db(0, 0);
        std::vector<POSITION> nodes;
        for (int i = 0; i < nEntries; ++i)
            nodes.push_back(PutEmptyEntry(db));
        EXPECT_EQ(db.Open(), KRC_OK);
        EXPECT_EQ(DB::IsOpen(db), 1);
        EXPECT_EQ(DB::Current(db), nEntries > 0 ? nodes[0] : nullptr);
        EXPECT_EQ(DB::Prev(db), nullptr);
        EXPECT_EQ(DB::Next(db), nEntries > 1 ? nodes[1] : nullptr);
    }
}

TEST(LifecycleOpen, SecondOpenKeepsTheCursorWhereItIs)
{
    CKTranDB db(0, 0);
    const POSITION posA = PutEmptyEntry(db);
    const POSITION posB = PutEmptyEntry(db);
    const POSITION posC = PutEmptyEntry(db);
    db.Open();
    // The cursor is set by hand to the middle node. An Open that started over would give null,
    // posA and posB, so each of the three checks below would notice it.
    DB::Prev(db) = posA;
    DB::Current(db) = posB;
    DB::Next(db) = posC;
    EXPECT_EQ(db.Open(), KRC_OK);
    EXPECT_EQ(DB::Prev(db), posA);
    EXPECT_EQ(DB::Current(db), posB);
    EXPECT_EQ(DB::Next(db), posC);
}

TEST_F(LifecycleTest, CloseClearsTheCursorAndKeepsTheContent)
{
    CKTranDB* pDB = nullptr;
    ASSERT_EQ(AllocCKTranDB(pDB, 20, OwnerMap(), 1), KRC_OK);
    CKTranDB& db = *pDB;
    PutRecord(db, "r1");
    PutRecord(db, "r2");
    db.Open();
    CString strId, strName;
    KFIELDTYPE eType;
    unsigned long dwFlags;
    unsigned short wOrder;
    // Starts a field walk before closing, so that its position can be checked afterwards.
    ASSERT_EQ(db.GetFirstFieldInfo(strId, strName, eType, dwFlags, wOrder), KRC_OK);
    const POSITION posFieldIter = DB::FieldIter(db);
    DB::SortDateField(db) = "when";
    // Copies of the code sets, taken while open, to compare with what is there after Close.
    const std::set<unsigned> excluded = CodesOf(DB::ExcludedCodes(db));
    const std::set<unsigned> included = CodesOf(DB::IncludedCodes(db));

    for (int i = 0; i < 2; ++i) {   // closing a closed database does the same
        EXPECT_EQ(db.Close(), KRC_OK);
        EXPECT_EQ(DB::IsOpen(db), 0);
        EXPECT_EQ(DB::Current(db), nullptr);
        EXPECT_EQ(DB::Prev(db), nullptr);
        EXPECT_EQ(DB::Next(db), nullptr);
    }
    EXPECT_EQ(db.GetRecordCount(), 2);
    // The field walk is separate from the record cursor: Close clears the latter and leaves the
    // former.
    EXPECT_EQ(DB::FieldIter(db), posFieldIter);
    EXPECT_EQ(DB::SortDateField(db), "when");
    EXPECT_EQ(CodesOf(DB::ExcludedCodes(db)), excluded);
    EXPECT_EQ(CodesOf(DB::IncludedCodes(db)), included);

    db.Open();
    EXPECT_EQ(DB::Current(db), DB::RecordList(db)->GetHeadPosition());
    // With two records the tail is the node after the head, so it must be the next position.
    EXPECT_EQ(DB::Next(db), DB::RecordList(db)->GetTailPosition());
    // Carries on the walk begun before Close. It yields the second of the two fields, which shows
    // that neither Close nor the new Open restarted it.
    ASSERT_EQ(db.GetNextFieldInfo(strId, strName, eType, dwFlags, wOrder), KRC_OK);
    EXPECT_EQ(strId, "when");
    FreeCKTranDB(pDB);
}

TEST(LifecycleRelease, NullPointerIsAccepted)
{
    LogCapture log;
    // Sets a known value first, so that the zero check below proves the release did not record an
    // error.
    SetLastKestError(0);
    CKTranDB* pDB = nullptr;
    EXPECT_EQ(FreeCKTranDB(pDB), KRC_OK);
    EXPECT_EQ(pDB, nullptr);
    EXPECT_EQ(GetLastKestError(), 0u);
    EXPECT_TRUE(log.Entries().empty());
}

// The records go with their values (the leak checker sees any left over);
// entries without a record are passed over.
TEST(LifecycleRelease, ReleaseDestroysTheRecordsWithTheirValues)
{
    CKTranDB* pDB = nullptr;
    ASSERT_EQ(AllocCKTranDB(pDB, 0, 0), KRC_OK);
    pDB->Open();
    ASSERT_EQ(pDB->AddField("text", "Text", KFT_STRING, 0, 0), KRC_OK);
    for (const char* pszId : {"r1", "r2"}) {
        CKTranRec* pRecord = PutRecord(*pDB, pszId);
        ASSERT_EQ(pRecord->SetField("text", "a text long enough to live on the heap, not inside a string"), KRC_OK);
        // The list becomes r1, empty, r2, empty, so the release meets an entry without a record
        // both between records and at the tail.
        PutEmptyEntry(*pDB);
    }
    EXPECT_EQ(FreeCKTranDB(pDB), KRC_OK);
    EXPECT_EQ(pDB, nullptr);
}

TEST(LifecycleRelease, FreeKDBEmptiesAndReleasesTheContainers)
{
    CKTranDB db(0, 0);
    PutRecord(db, "r1");
    PutEmptyEntry(db);
    // Called directly on a stack object, whose destructor still runs at the end of scope and then
    // finds the containers already gone.
    EXPECT_EQ(DB::FreeKDB(db), KRC_OK);
    EXPECT_EQ(DB::RecordList(db), nullptr);
    EXPECT_EQ(DB::SortedList(db), nullptr);
    EXPECT_EQ(DB::RecordIdMap(db), nullptr);
    // Counting must cope with a missing record list and answer 0.
    EXPECT_EQ(db.GetRecordCount(), 0);
}

TEST_F(LifecycleTest, ReleasingASharingDatabaseLeavesTheSharedMap)
{
    const int nFields = m_pOwner->GetFieldCount();
    const char* pszName = nullptr;
    ASSERT_EQ(m_pOwner->GetFieldName("name", pszName), KRC_OK);
    for (int bExclusion : {0, 1}) {
        CKTranDB* pShared = nullptr;
        ASSERT_EQ(AllocCKTranDB(pShared, 0, OwnerMap(), bExclusion), KRC_OK);
        // This record is built on the shared map, so its destruction must leave the map's entries
        // alone as well.
        PutRecord(*pShared, "s1");
        EXPECT_EQ(FreeCKTranDB(pShared), KRC_OK);
        EXPECT_EQ(pShared, nullptr);
    }
    EXPECT_EQ(m_pOwner->GetFieldCount(), nFields);
    const char* pszAfter = nullptr;
    ASSERT_EQ(m_pOwner->GetFieldName("name", pszAfter), KRC_OK);
    // Compares addresses, not text: the field's name must be the same string as before, not an
    // equal one built anew.
    EXPECT_EQ(pszAfter, pszName);
    EXPECT_STREQ(pszAfter, "Name");
    m_pOwner->Open();
    // Growing the map after the sharers are gone shows that it is still usable, not merely
    // readable.
    EXPECT_EQ(m_pOwner->AddField("later", "Later", KFT_INTEGER, 0, 0), KRC_OK);
}

}  // namespace
