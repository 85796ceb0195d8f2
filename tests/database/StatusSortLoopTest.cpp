// The status-ordered walk: status 4 first, then 3, 2 and 1, each group by
// date on request; other statuses are left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DateSortFixture.h"
#include "FaultGuard.h"
#include "LogCapture.h"
#include "kvUtil.h"

namespace {

using Access = CKTranDBTestAccess;
using Labels = std::vector<int>;

struct SStatusRecord {
    int nStatus;
    double dDate;
};

// Dates fall along the record list, so a sorted group comes out reversed.
const SStatusRecord kMixed[] = {
    {3, 90}, {4, 80}, {1, 70}, {0, 65}, {2, 60}, {4, 50}, {5, 45}, {3, 40}, {1, 30}, {2, 20}, {3, 10},
};

void AddAll(CSortDb& db)
{
    for (const SStatusRecord& r : kMixed)
        db.Add(r.nStatus, r.dDate);
}

TEST(StatusSortLoop, GroupsByStatusFourFirst)
{
    struct SCase {
        unsigned long dwApplicationType;
        int bSort;
        Labels expected;
    };
    const SCase aCases[] = {
        // Status 4 in list order whatever the switch; statuses 0 and 5 left out.
        {2, 0, {1, 5, 0, 7, 10, 4, 9, 2, 8}},
        {2, 1, {1, 5, 10, 7, 0, 9, 4, 8, 2}},
        {3, 1, {1, 5, 10, 7, 0, 9, 4, 8, 2}},
        // The sort does not apply: list order, and still KRC_OK.
        {1, 1, {1, 5, 0, 7, 10, 4, 9, 2, 8}},
    };
    for (const SCase& c : aCases) {
        CSortDb db(c.dwApplicationType, {{"Date", c.dwApplicationType == 3 ? 11ul : 8ul, KFT_DATE}});
        AddAll(db);
        SetLastKestError(0);
        LogCapture log;
        EXPECT_EQ(db.Db().BeginRecStatusSortLoop(c.bSort), KRC_OK);
        EXPECT_EQ(db.SortedLabels(), c.expected) << c.dwApplicationType << "/" << c.bSort;
        EXPECT_EQ(db.Walk(), c.expected);
        Labels backwards(c.expected.rbegin(), c.expected.rend());
        EXPECT_EQ(db.WalkBack(), backwards);
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(GetLastKestError(), 0u);
        EXPECT_EQ(db.Db().EndRecStatusSortLoop(), KRC_OK);
    }
}

TEST(StatusSortLoop, NoOrderedRecordsLeavesTheRecordList)
{
    struct SCase {
        const char* pszName;
        std::vector<int> statuses;
    };
    const SCase aCases[] = {
        {"no record", {}},
        {"one record of status 0", {0}},
        {"one record of status 3", {3}},
        {"none of status 1 to 4", {0, 5, 7}},
    };
    for (const SCase& c : aCases) {
        CSortDb db(2);
        for (int nStatus : c.statuses)
            db.Add(nStatus, 1.0);
        EXPECT_EQ(db.Db().BeginRecStatusSortLoop(1), KRC_OK);
        EXPECT_TRUE(db.SortedLabels().empty()) << c.pszName;
        Labels all(c.statuses.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<int>(i);
        EXPECT_EQ(db.Walk(), all) << c.pszName;
    }
}

TEST(StatusSortLoop, EndAndSecondBeginReplaceTheList)
{
    CSortDb db(2);
    CKTranRec* pFirst = db.Add(1, 5.0);
    db.Add(2, 4.0);
    db.Add(9, 3.0);
    ASSERT_EQ(db.Db().BeginRecStatusSortLoop(1), KRC_OK);
    ASSERT_EQ(db.Walk(), (Labels{1, 0}));

    // The list is a snapshot: a status changed later counts only at the
    // next Begin, which empties the list first.
    pFirst->SetRecordStatus(KRECSTATUS_4);
    EXPECT_EQ(db.Walk(), (Labels{1, 0}));
    ASSERT_EQ(db.Db().BeginRecStatusSortLoop(1), KRC_OK);
    EXPECT_EQ(db.SortedLabels(), (Labels{0, 1}));

    ASSERT_EQ(db.Db().EndRecStatusSortLoop(), KRC_OK);
    EXPECT_TRUE(db.SortedLabels().empty());
    EXPECT_EQ(db.Walk(), (Labels{0, 1, 2}));
}

TEST(StatusSortLoop, OutOfMemoryReachesCallerAfterReleasingGroups)
{
    FaultGuard guard;
    CSortDb db(2);
    AddAll(db);
    ASSERT_EQ(db.Db().BeginRecStatusSortLoop(1), KRC_OK);
    const Labels full = db.SortedLabels();

    // Fail each allocation of the call in turn, until one run gets through.
    bool bCompleted = false;
    for (long nOkBefore = 0; !bCompleted && nOkBefore < 1000; ++nOkBefore) {
        AfxFaultArmOnce(nOkBefore, AFX_FAULT_MEMORY);
        try {
            EXPECT_EQ(db.Db().BeginRecStatusSortLoop(1), KRC_OK);
            bCompleted = AfxFaultHits() == 0;
        } catch (CMemoryException* e) {
            e->Delete();
            // No part of the ordered list stays: the cursor then walks the
            // whole record list, as many records as the count says.
            EXPECT_TRUE(db.SortedLabels().empty()) << nOkBefore;
            EXPECT_EQ(db.Walk().size(), static_cast<size_t>(db.Db().GetRecordCount())) << nOkBefore;
        }
        AfxFaultDisarm();
    }
    EXPECT_TRUE(bCompleted);
    EXPECT_EQ(db.SortedLabels(), full);
}

}  // namespace

// Emptying the list releases its nodes: a cursor that stood in it is put
// nowhere, so the next step reports the end instead of reading released
// nodes.
TEST(StatusSortLoop, EmptyingTheListTakesTheCursorOutOfIt)
{
    for (bool bByEnd : {true, false}) {
        CSortDb db(2);
        db.Add(1, 5.0);
        db.Add(4, 4.0);
        db.Add(3, 3.0);
        ASSERT_EQ(db.Db().BeginRecStatusSortLoop(1), KRC_OK);
        CKTranRec* pRecord = nullptr;
        ASSERT_EQ(db.Db().MoveFirst(pRecord), KRC_OK);
        ASSERT_EQ(db.Db().MoveNext(pRecord), KRC_OK);

        if (bByEnd)
            ASSERT_EQ(db.Db().EndRecStatusSortLoop(), KRC_OK);
        else
            ASSERT_EQ(db.Db().BeginRecStatusSortLoop(0), KRC_OK);
        EXPECT_EQ(Access::Current(db.Db()), nullptr);
        EXPECT_EQ(Access::Prev(db.Db()), nullptr);
        EXPECT_EQ(Access::Next(db.Db()), nullptr);
        CKTranRec* pUnchanged = pRecord;
        EXPECT_EQ(db.Db().MoveNext(pRecord), KRC_EOF);
        EXPECT_EQ(db.Db().GetCurrentRecord(pRecord), KRC_EOF);
        EXPECT_EQ(pRecord, pUnchanged);
        EXPECT_EQ(db.Db().DeleteCurrentRecord(), KRC_EOF);
        EXPECT_EQ(db.Db().GetRecordCount(), 3);
    }
}

// A cursor on the record list is not disturbed by the end of a status walk.
TEST(StatusSortLoop, EndLeavesARecordListCursorAlone)
{
    CSortDb db(2);
    db.Add(1, 5.0);
    CKTranRec* pSecond = db.Add(2, 4.0);
    ASSERT_EQ(db.Db().BeginRecStatusSortLoop(1), KRC_OK);
    CKTranRec* pRecord = nullptr;
    const char* pszId = nullptr;
    ASSERT_EQ(pSecond->GetRecordId(pszId), KRC_OK);
    ASSERT_EQ(db.Db().GoToRecord(pszId, pRecord), KRC_OK);
    ASSERT_EQ(db.Db().EndRecStatusSortLoop(), KRC_OK);
    EXPECT_EQ(db.Db().GetCurrentRecord(pRecord), KRC_OK);
    EXPECT_EQ(pRecord, pSecond);
    EXPECT_EQ(db.Db().MovePrev(pRecord), KRC_OK);
}
