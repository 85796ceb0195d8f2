// Deleting records while a status-ordered walk is under way, and deleting a
// record that lost its id: no list or index may lead to a released record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultGuard.h"
#include "LogCapture.h"
#include "StoreFixture.h"
#include "kvUtil.h"

using namespace storetest;

namespace {

// Records A to E; the status-ordered list holds B D C A (status 4 first,
// then 2, then 1) and leaves E (status 0) out.
class StoreStatusDeleteTest : public ::testing::Test {
protected:
    StoreStatusDeleteTest()
    {
        const struct {
            const char* pszId;
            int nStatus;
        } records[] = {{"A", 1}, {"B", 4}, {"C", 2}, {"D", 4}, {"E", 0}};
        for (const auto& r : records)
            m_db.Add(r.pszId)->SetRecordStatus(static_cast<KRECORDSTATUS>(r.nStatus));
        EXPECT_EQ(m_db->BeginRecStatusSortLoop(0), KRC_OK);
        EXPECT_EQ(SortedIds(), "B D C A ");
    }

    std::string SortedIds() { return ListIds(*CKTranDBTestAccess::SortedList(m_db.Db())); }
    std::string RecordIds() { return ListIds(*CKTranDBTestAccess::RecordList(m_db.Db())); }
    std::string SortedCursor() { return CursorText(m_db.Db(), *CKTranDBTestAccess::SortedList(m_db.Db())); }

    // The ids met walking from MoveFirst.
    std::string Walk()
    {
        std::string strIds;
        CKTranRec* pRecord = nullptr;
        for (KRETURNCODE rc = m_db->MoveFirst(pRecord); rc == KRC_OK; rc = m_db->MoveNext(pRecord))
            strIds += IdOf(pRecord) + " ";
        return strIds;
    }

    CStoreDb m_db;
};

struct SStatusDeleteCase {
    const char* pszName;
    std::vector<const char*> moves;   // first, last or next, before the delete
    KRETURNCODE rc;
    const char* pszCursor;            // read in the status-ordered list
    const char* pszSorted;
    const char* pszRecords;
    const char* pszDeleted;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SStatusDeleteCase& c, std::ostream* pOut) { *pOut << c.pszName; }

class StoreStatusCursorDeleteTest : public StoreStatusDeleteTest,
                                    public ::testing::WithParamInterface<SStatusDeleteCase> {};

// The cursor moves on within the status-ordered list by the rules that hold
// for the record list; the record leaves both lists and the index.
TEST_P(StoreStatusCursorDeleteTest, MovesOnWithinTheStatusList)
{
    const SStatusDeleteCase& c = GetParam();
    CKTranRec* pOut = nullptr;
    for (const char* pszMove : c.moves) {
        const std::string strMove = pszMove;
        const KRETURNCODE rc = strMove == "first" ? m_db->MoveFirst(pOut)
                               : strMove == "last" ? m_db->MoveLast(pOut)
                                                   : m_db->MoveNext(pOut);
        ASSERT_EQ(rc, KRC_OK) << pszMove;
    }

    EXPECT_EQ(m_db->DeleteCurrentRecord(), c.rc);
    EXPECT_EQ(SortedCursor(), c.pszCursor);
    EXPECT_EQ(SortedIds(), c.pszSorted);
    EXPECT_EQ(RecordIds(), c.pszRecords);
    EXPECT_EQ(m_db->GetRecordCount(), 4);
    EXPECT_EQ(m_db->GoToRecord(c.pszDeleted, pOut), KRC_ERROR);
    EXPECT_EQ(CKTranDBTestAccess::RecordIdMap(m_db.Db())->GetCount(), 4);
    EXPECT_EQ(Walk(), c.pszSorted);
}

INSTANTIATE_TEST_SUITE_P(
    Places, StoreStatusCursorDeleteTest,
    ::testing::Values(SStatusDeleteCase{"Head", {"first"}, KRC_OK, "-/D/C", "D C A ", "A C D E ", "B"},
                      SStatusDeleteCase{"Middle", {"first", "next"}, KRC_OK, "B/C/A", "B C A ", "A B C E ", "D"},
                      SStatusDeleteCase{"Tail", {"last"}, KRC_EOF, "C/-/-", "B D C ", "B C D E ", "A"}),
    [](const ::testing::TestParamInfo<SStatusDeleteCase>& info) { return std::string(info.param.pszName); });

TEST_F(StoreStatusDeleteTest, DeletingTheWholeStatusListLeavesTheRecordListToWalk)
{
    CKTranRec* pOut = nullptr;
    ASSERT_EQ(m_db->MoveFirst(pOut), KRC_OK);
    EXPECT_EQ(m_db->DeleteCurrentRecord(), KRC_OK);
    EXPECT_EQ(m_db->DeleteCurrentRecord(), KRC_OK);
    EXPECT_EQ(m_db->DeleteCurrentRecord(), KRC_OK);
    EXPECT_EQ(m_db->DeleteCurrentRecord(), KRC_EOF);
    EXPECT_EQ(SortedIds(), "");
    EXPECT_EQ(RecordIds(), "E ");
    EXPECT_EQ(Walk(), "E ");
}

// A record reached through the record list leaves the status-ordered list
// too, so the status walk never meets it again.
TEST_F(StoreStatusDeleteTest, DeletingInTheRecordListAlsoLeavesTheStatusList)
{
    const struct {
        const char* pszId;
        KRETURNCODE rc;
        const char* pszCursor;   // read in the record list
        const char* pszSorted;
    } cases[] = {
        {"D", KRC_OK, "C/E/-", "B C A "},
        {"E", KRC_EOF, "C/-/-", "B C A "},
        {"A", KRC_OK, "-/B/C", "B C "},
    };
    int nCount = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszId);
        CKTranRec* pOut = nullptr;
        ASSERT_EQ(m_db->GoToRecord(c.pszId, pOut), KRC_OK);
        EXPECT_EQ(m_db->DeleteCurrentRecord(), c.rc);
        EXPECT_EQ(CursorText(m_db.Db()), c.pszCursor);
        EXPECT_EQ(SortedIds(), c.pszSorted);
        EXPECT_EQ(m_db->GetRecordCount(), --nCount);
    }
    EXPECT_EQ(Walk(), "B C ");
}

TEST_F(StoreStatusDeleteTest, DeleteAllRecordsEmptiesTheStatusList)
{
    CKTranRec* pOut = nullptr;
    ASSERT_EQ(m_db->MoveFirst(pOut), KRC_OK);
    EXPECT_EQ(m_db->DeleteAllRecords(), KRC_OK);
    EXPECT_EQ(SortedIds(), "");
    EXPECT_EQ(CursorText(m_db.Db()), "-/-/-");
    m_db.Add("X");
    m_db.Add("Y");
    EXPECT_EQ(Walk(), "X Y ");
}

// AddNew and GoToRecord bring the cursor back onto the record list, and a
// record added during the walk is met only by the record list.
TEST_F(StoreStatusDeleteTest, AddNewAndGoToRecordLeaveTheStatusList)
{
    CKTranRec* pOut = nullptr;
    ASSERT_EQ(m_db->MoveFirst(pOut), KRC_OK);
    m_db.Add("F");
    EXPECT_EQ(CursorText(m_db.Db()), "E/F/-");
    EXPECT_EQ(m_db->MovePrev(pOut), KRC_OK);
    EXPECT_EQ(IdOf(pOut), "E");
    ASSERT_EQ(m_db->GoToRecord("C", pOut), KRC_OK);
    EXPECT_EQ(m_db->MoveNext(pOut), KRC_OK);
    EXPECT_EQ(IdOf(pOut), "D");
    EXPECT_EQ(Walk(), "B D C A ");
}

// Deleting through the record list during a status walk takes each record
// out of the status-ordered list too, and a record added during the walk
// out of the record list alone, whichever allocation fails on the way: one
// in BeginRecStatusSortLoop, or one while the first deletion maps the
// list's records to their nodes (the map part-built, which is not
// reported: the deletions answer as without a fault).
TEST(StoreDeleteTest, DeletionsDuringAStatusWalkSurviveAnyAllocationFailure)
{
    FaultGuard guard;
    const struct {
        const char* pszId;
        int nStatus;
    } records[] = {{"A", 1}, {"B", 4}, {"C", 2}, {"D", 4}, {"E", 3}, {"F", 1}};
    const char* const apszDeletions[] = {"G", "D", "A", "F", "B", "E", "C"};
    const KRETURNCODE aExpected[] = {KRC_EOF, KRC_OK, KRC_OK, KRC_EOF, KRC_OK, KRC_EOF, KRC_EOF};
    for (bool bFaultInBegin : {true, false}) {
        SCOPED_TRACE(bFaultInBegin ? "fault in Begin" : "fault in the deletions");
        bool bCompleted = false;
        for (long nOkBefore = 0; !bCompleted && nOkBefore < 1000; ++nOkBefore) {
            SCOPED_TRACE(nOkBefore);
            CStoreDb db;
            for (const auto& r : records)
                db.Add(r.pszId)->SetRecordStatus(static_cast<KRECORDSTATUS>(r.nStatus));
            if (bFaultInBegin)
                AfxFaultArmOnce(nOkBefore, AFX_FAULT_MEMORY);
            try {
                db->BeginRecStatusSortLoop(0);
            } catch (CMemoryException* e) {
                e->Delete();
            }
            if (bFaultInBegin)
                bCompleted = AfxFaultHits() == 0;
            AfxFaultDisarm();
            db.Add("G");

            CPtrList& sorted = *CKTranDBTestAccess::SortedList(db.Db());
            if (!bFaultInBegin)
                AfxFaultArmOnce(nOkBefore, AFX_FAULT_MEMORY);
            for (size_t i = 0; i < std::size(apszDeletions); ++i) {
                const char* pszId = apszDeletions[i];
                std::string strExpected = ListIds(sorted);
                const std::string strGone = std::string(pszId) + " ";
                const size_t nAt = strExpected.find(strGone);
                if (nAt != std::string::npos)
                    strExpected.erase(nAt, strGone.size());
                CKTranRec* pOut = nullptr;
                ASSERT_EQ(db->GoToRecord(pszId, pOut), KRC_OK) << pszId;
                LogCapture log;
                SetLastKestError(0);
                EXPECT_EQ(db->DeleteCurrentRecord(), aExpected[i]) << pszId;
                EXPECT_TRUE(log.Entries().empty()) << pszId;
                EXPECT_EQ(GetLastKestError(), 0u) << pszId;
                EXPECT_EQ(ListIds(sorted), strExpected) << pszId;
            }
            if (!bFaultInBegin)
                bCompleted = AfxFaultHits() == 0;
            AfxFaultDisarm();
            EXPECT_EQ(db->GetRecordCount(), 0);
            EXPECT_TRUE(sorted.IsEmpty());
        }
        EXPECT_TRUE(bCompleted);
    }
}

// The two lists a deleting cursor can stand in.
struct SCursorList {
    const char* pszWhere;
    int bStatusWalk;
};
const SCursorList kCursorLists[] = {{"record list", 0}, {"status-ordered list", 1}};

// Puts the cursor into the case's list: begins the status-ordered walk when
// the case asks for it.
KRETURNCODE EnterList(CStoreDb& db, const SCursorList& c)
{
    return c.bStatusWalk ? db->BeginRecStatusSortLoop(0) : KRC_OK;
}

// A record whose id was lost cannot be taken out of the index; it is
// deleted all the same, reports its own complaint, and the index entries of
// the other records stay, wherever the cursor reached it from.
TEST(StoreDeleteTest, RecordWithoutIdIsDeletedLeavingTheIndexAlone)
{
    for (const SCursorList& c : kCursorLists) {
        SCOPED_TRACE(c.pszWhere);
        CStoreDb db;
        db.Add("A");
        CKTranRec* pB = db.Add("B");
        db.Add("C");
        ASSERT_EQ(CKTranDBTestAccess::RecordIdMap(db.Db())->RemoveKey("B"), 1);
        FreeKestString(CKTranRecTestAccess::RecordId(*pB));
        ASSERT_EQ(EnterList(db, c), KRC_OK);

        CKTranRec* pOut = nullptr;
        ASSERT_EQ(db->MoveFirst(pOut), KRC_OK);
        ASSERT_EQ(db->MoveNext(pOut), KRC_OK);
        ASSERT_EQ(pOut, pB);
        LogCapture log;
        SetLastKestError(0);
        EXPECT_EQ(db->DeleteCurrentRecord(), KRC_OK);
        EXPECT_EQ(log.Texts(1), std::vector<std::string>{"CKTranRec::GetRecordId : Invalid record Id\n"});
        EXPECT_EQ(GetLastKestError(), KERR_BAD_RECORD_ID);
        if (!c.bStatusWalk) {
            EXPECT_EQ(CursorText(db.Db()), "A/C/-");
        }
        EXPECT_EQ(db->GetRecordCount(), 2);
        EXPECT_EQ(CKTranDBTestAccess::RecordIdMap(db.Db())->GetCount(), 2);
        EXPECT_EQ(db->GoToRecord("C", pOut), KRC_OK);
        EXPECT_EQ(ListIds(*CKTranDBTestAccess::RecordList(db.Db())), "A C ");
    }
}

TEST(StoreDeleteTest, DeleteOnAnEmptyDatabaseIsRefused)
{
    CStoreDb db;
    LogCapture log;
    SetLastKestError(0);
    EXPECT_EQ(db->DeleteCurrentRecord(), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_DB_EMPTY);
    EXPECT_EQ(log.Texts(1), std::vector<std::string>{"CKTranDB::DeleteCurrentRecord : Database is empty\n"});
}

// SetRecordId may hand a record's id to another record, whose index entry
// then replaces the first one's. Deleting the first record must not take the
// other's entry with it, wherever the cursor reached it from.
TEST(StoreDeleteTest, DeletingKeepsAnIdThatAnotherRecordTookOver)
{
    for (const SCursorList& c : kCursorLists) {
        SCOPED_TRACE(c.pszWhere);
        CStoreDb db;
        CKTranRec* pA = db.Add("A");
        CKTranRec* pB = db.Add("B");
        ASSERT_EQ(pB->SetRecordId("A"), KRC_OK);
        ASSERT_EQ(EnterList(db, c), KRC_OK);

        CKTranRec* pOut = nullptr;
        ASSERT_EQ(db->MoveFirst(pOut), KRC_OK);
        ASSERT_EQ(pOut, pA);
        EXPECT_EQ(db->DeleteCurrentRecord(), KRC_OK);
        EXPECT_EQ(db->GoToRecord("A", pOut), KRC_OK);
        EXPECT_EQ(pOut, pB);
        EXPECT_EQ(db->DeleteCurrentRecord(), KRC_EOF);
        EXPECT_EQ(CKTranDBTestAccess::RecordIdMap(db.Db())->GetCount(), 0);
    }
}

// After B takes A's id, A renaming itself carries B's entry along to A's new
// id. Deleting B must then drop that entry too, wherever the cursor reached
// B from: left behind it would lead GoToRecord to the released node.
TEST(StoreDeleteTest, DeletingDropsAnEntryThatAClashOfIdsMovedElsewhere)
{
    for (const SCursorList& c : kCursorLists) {
        SCOPED_TRACE(c.pszWhere);
        CStoreDb db;
        CKTranRec* pA = db.Add("A");
        CKTranRec* pB = db.Add("B");
        ASSERT_EQ(pB->SetRecordId("A"), KRC_OK);
        ASSERT_EQ(pA->SetRecordId("C"), KRC_OK);
        ASSERT_EQ(EnterList(db, c), KRC_OK);

        CKTranRec* pOut = nullptr;
        ASSERT_EQ(db->MoveLast(pOut), KRC_OK);
        ASSERT_EQ(pOut, pB);
        EXPECT_EQ(db->DeleteCurrentRecord(), KRC_EOF);
        EXPECT_EQ(CKTranDBTestAccess::RecordIdMap(db.Db())->GetCount(), 0);
        SetLastKestError(0);
        pOut = nullptr;
        EXPECT_EQ(db->GoToRecord("C", pOut), KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), KERR_RECORD_NOT_FOUND);
        EXPECT_EQ(pOut, nullptr);
        ASSERT_EQ(db->MoveFirst(pOut), KRC_OK);
        EXPECT_EQ(pOut, pA);
        EXPECT_EQ(db->DeleteCurrentRecord(), KRC_EOF);
        EXPECT_EQ(db->GetRecordCount(), 0);
    }
}

// A record whose id has no index entry (another record took that entry
// over and moved it on) gets an entry that leads nowhere when it is renamed.
// Deleting the record must drop that entry, or its id stays taken for good.
TEST(StoreDeleteTest, DeletingFreesTheIdOfAnEntryThatLedNowhere)
{
    CStoreDb db;
    CKTranRec* pA = db.Add("A");
    CKTranRec* pB = db.Add("B");
    ASSERT_EQ(pB->SetRecordId("A"), KRC_OK);
    ASSERT_EQ(pB->SetRecordId("X"), KRC_OK);
    ASSERT_EQ(pA->SetRecordId("Z"), KRC_OK);
    // The entry leads nowhere: the id is not found, yet taken.
    CKTranRec* pOut = nullptr;
    SetLastKestError(0);
    EXPECT_EQ(db->GoToRecord("Z", pOut), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_RECORD_NOT_FOUND);
    EXPECT_EQ(pOut, nullptr);
    EXPECT_EQ(db->AddNew("Z", pOut), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_BAD_RECORD_ID);

    ASSERT_EQ(db->MoveFirst(pOut), KRC_OK);
    ASSERT_EQ(pOut, pA);
    EXPECT_EQ(db->DeleteCurrentRecord(), KRC_OK);
    EXPECT_EQ(CKTranDBTestAccess::RecordIdMap(db.Db())->GetCount(), 1);
    CKTranRec* pNew = db.Add("Z");
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(db->GoToRecord("Z", pOut), KRC_OK);
    EXPECT_EQ(pOut, pNew);
    EXPECT_EQ(db->GoToRecord("X", pOut), KRC_OK);
    EXPECT_EQ(pOut, pB);
}

// Both at once: B's own id leads nowhere while a clash moved B's entry under
// A's id. Deleting B drops both entries.
TEST(StoreDeleteTest, DeletingDropsAnEntryLeadingNowhereAndOneMovedElsewhere)
{
    CStoreDb db;
    CKTranRec* pA = db.Add("A");
    CKTranRec* pB = db.Add("B");
    ASSERT_EQ(pB->SetRecordId("A"), KRC_OK);
    ASSERT_EQ(pA->SetRecordId("Z"), KRC_OK);   // carries B's entry along
    ASSERT_EQ(pB->SetRecordId("Y"), KRC_OK);   // "A" had no entry left

    CKTranRec* pOut = nullptr;
    ASSERT_EQ(db->MoveLast(pOut), KRC_OK);
    ASSERT_EQ(pOut, pB);
    EXPECT_EQ(db->DeleteCurrentRecord(), KRC_EOF);
    EXPECT_EQ(CKTranDBTestAccess::RecordIdMap(db.Db())->GetCount(), 0);
    EXPECT_EQ(db->GoToRecord("Z", pOut), KRC_ERROR);
    EXPECT_NE(db.Add("Y"), nullptr);
    EXPECT_EQ(db->GetRecordCount(), 2);
}

}  // namespace
