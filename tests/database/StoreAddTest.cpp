// Adding records: ids, duplicates, and a failed AddNew leaving nothing
// behind.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FaultSweep.h"
#include "LogCapture.h"
#include "StoreFixture.h"
#include "kvUtil.h"

using namespace storetest;

namespace {

CKTranRec* const kUntouched = reinterpret_cast<CKTranRec*>(0x1);

TEST(StoreAddTest, DuplicateIdIsRefusedNamingTheIdAndChangesNothing)
{
    CStoreDb db;
    db.Add("A");
    db.Add("B%s");
    CKTranRec* pOut = nullptr;
    ASSERT_EQ(db->GoToRecord("A", pOut), KRC_OK);
    const SCursor before = CursorOf(db.Db());

    for (const char* pszId : {"A", "B%s"}) {
        SCOPED_TRACE(pszId);
        LogCapture log;
        SetLastKestError(0);
        pOut = kUntouched;
        EXPECT_EQ(db->AddNew(pszId, pOut), KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), KERR_BAD_RECORD_ID);
        // The id travels as an argument, so a '%' in it is shown as it is.
        EXPECT_EQ(log.Texts(1), std::vector<std::string>{"CKTranDB::AddNew : Duplicate record Id - " +
                                                         std::string(pszId) + "\n"});
        EXPECT_EQ(log.Entries().at(0).strFormat, "CKTranDB::AddNew : Duplicate record Id - %s\n");
        EXPECT_EQ(pOut, kUntouched);
        EXPECT_EQ(db->GetRecordCount(), 2);
        EXPECT_TRUE(CursorOf(db.Db()) == before);
    }
}

// Ids are compared byte for byte and not otherwise tested.
TEST(StoreAddTest, IdsDifferingInCaseAndTheEmptyIdAreOrdinaryIds)
{
    CStoreDb db;
    CKTranRec* pLower = db.Add("abc");
    CKTranRec* pUpper = db.Add("ABC");
    CKTranRec* pEmpty = db.Add("");
    ASSERT_NE(pLower, pUpper);
    EXPECT_EQ(db->GetRecordCount(), 3);

    const struct {
        const char* pszId;
        CKTranRec* pExpected;
    } cases[] = {{"abc", pLower}, {"ABC", pUpper}, {"", pEmpty}};
    for (const auto& c : cases) {
        CKTranRec* pFound = nullptr;
        EXPECT_EQ(db->GoToRecord(c.pszId, pFound), KRC_OK) << c.pszId;
        EXPECT_EQ(pFound, c.pExpected) << c.pszId;
    }
    CKTranRec* pOut = kUntouched;
    EXPECT_EQ(db->AddNew("", pOut), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_BAD_RECORD_ID);
    EXPECT_EQ(db->GoToRecord("Abc", pOut), KRC_ERROR);
    EXPECT_EQ(pOut, kUntouched);
}

TEST(StoreAddTest, NullIdIsRefusedByAddNewAndNotFoundByGoToRecord)
{
    CStoreDb db;
    db.Add("A");
    const SCursor before = CursorOf(db.Db());
    LogCapture log;
    CKTranRec* pOut = kUntouched;

    SetLastKestError(0);
    EXPECT_EQ(db->AddNew(nullptr, pOut), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_BAD_RECORD_ID);
    EXPECT_EQ(log.Texts(1), std::vector<std::string>{"CKTranDB::AddNew : Invalid record Id\n"});

    log.Clear();
    SetLastKestError(0);
    EXPECT_EQ(db->GoToRecord(nullptr, pOut), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_RECORD_NOT_FOUND);
    EXPECT_TRUE(log.Entries().empty());

    EXPECT_EQ(pOut, kUntouched);
    EXPECT_EQ(db->GetRecordCount(), 1);
    EXPECT_TRUE(CursorOf(db.Db()) == before);
}

TEST(StoreAddTest, GeneratedIdsAreDistinctAndIndexed)
{
    CStoreDb db({{"Name", KFT_STRING, 100}});
    std::set<std::string> ids;
    std::vector<CKTranRec*> records;
    for (int i = 0; i < 50; ++i) {
        CKTranRec* pRecord = nullptr;
        ASSERT_EQ(db->AddNew(pRecord), KRC_OK);
        records.push_back(pRecord);
        ids.insert(IdOf(pRecord));
        // A new record is empty and in its initial state.
        EXPECT_EQ(pRecord->GetRecordStatus(), KRECSTATUS_1);
        EXPECT_EQ(pRecord->GetFieldCount(), 1);
        const char* pszName = nullptr;
        EXPECT_EQ(pRecord->GetField("Name", pszName), KRC_NODATA);
    }
    EXPECT_EQ(ids.size(), records.size());
    for (CKTranRec* pRecord : records) {
        CKTranRec* pFound = nullptr;
        EXPECT_EQ(db->GoToRecord(IdOf(pRecord).c_str(), pFound), KRC_OK);
        EXPECT_EQ(pFound, pRecord);
    }
}

// A record that changes its id keeps its place, and the index follows it.
TEST(StoreAddTest, SetRecordIdReKeysWhatGoToRecordFinds)
{
    CStoreDb db;
    db.Add("A");
    CKTranRec* pB = db.Add("B");
    db.Add("C");
    ASSERT_EQ(pB->SetRecordId("Z"), KRC_OK);

    CKTranRec* pFound = nullptr;
    EXPECT_EQ(db->GoToRecord("B", pFound), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_RECORD_NOT_FOUND);
    ASSERT_EQ(db->GoToRecord("Z", pFound), KRC_OK);
    EXPECT_EQ(pFound, pB);
    EXPECT_EQ(CursorText(db.Db()), "A/Z/C");

    // The old id is free again; deleting goes by the new one.
    EXPECT_NE(db.Add("B"), nullptr);
    ASSERT_EQ(db->GoToRecord("Z", pFound), KRC_OK);
    EXPECT_EQ(db->DeleteCurrentRecord(), KRC_OK);
    EXPECT_EQ(db->GoToRecord("Z", pFound), KRC_ERROR);
    EXPECT_EQ(CKTranDBTestAccess::RecordIdMap(db.Db())->GetCount(), 3);
    EXPECT_EQ(ListIds(*CKTranDBTestAccess::RecordList(db.Db())), "A C B ");
}

// SetRecordId under every allocation fault: a failed id copy leaves the
// record without an id (and its old entry gone), while an index that cannot
// grow raises and leaves the record under its old id, still found.
TEST(StoreAddTest, SetRecordIdThatFailsLeavesTheRecordFindable)
{
    const struct {
        const char* pszKind;
        AFX_FAULT eKind;
    } kinds[] = {{"memory", AFX_FAULT_MEMORY}, {"other", AFX_FAULT_OTHER}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.pszKind);
        int nRaised = 0;
        for (long n = 0; n < 100; ++n) {
            CStoreDb db;
            CKTranRec* pRecord = db.Add("OLD");
            FaultGuard guard;
            KRETURNCODE rc = KRC_OK;
            bool bRaised = false;
            AfxFaultArmOnce(n, k.eKind);
            try {
                rc = pRecord->SetRecordId("NEW");
            } catch (CException* e) {
                e->Delete();
                bRaised = true;
            }
            AfxFaultDisarm();
            const bool bHit = AfxFaultHits() > 0;
            CKTranRec* pFound = nullptr;
            if (bRaised) {
                ++nRaised;
                EXPECT_EQ(IdOf(pRecord), "OLD");
                EXPECT_EQ(db->GoToRecord("OLD", pFound), KRC_OK);
                EXPECT_EQ(pFound, pRecord);
                EXPECT_EQ(db->GoToRecord("NEW", pFound), KRC_ERROR);
            } else if (rc != KRC_OK) {
                EXPECT_EQ(IdOf(pRecord), "<none>");
                EXPECT_EQ(db->GoToRecord("OLD", pFound), KRC_ERROR);
                EXPECT_EQ(CKTranDBTestAccess::RecordIdMap(db.Db())->GetCount(), 0);
            } else {
                EXPECT_FALSE(bHit);
                EXPECT_EQ(db->GoToRecord("NEW", pFound), KRC_OK);
                EXPECT_EQ(pFound, pRecord);
            }
            if (!bHit)
                break;
        }
        EXPECT_GT(nRaised, 0);
    }
}

// What a failed AddNew must leave: the records, the index, the cursor and
// the caller's pointer as they were.
struct SAddFaultCase {
    const char* pszName;
    const char* pszLowMemory;
    std::function<KRETURNCODE(CKTranDB&, CKTranRec*&)> fnAdd;
};

const SAddFaultCase kAddFaultCases[] = {
    {"GeneratedId", "CKTranDB::AddNew : Low memory. Unable to allocate required memory\n",
     [](CKTranDB& db, CKTranRec*& p) { return db.AddNew(p); }},
    {"GivenId", "CKTranDB::AddNew : Low memory. Unable to allocate required memory \n",
     [](CKTranDB& db, CKTranRec*& p) { return db.AddNew("NEW", p); }},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SAddFaultCase& c, std::ostream* pOut) { *pOut << c.pszName; }

// A run that raised, rather than returned.
constexpr KRETURNCODE kThrown = static_cast<KRETURNCODE>(-1);

class StoreAddFaultTest : public ::testing::TestWithParam<SAddFaultCase> {
protected:
    StoreAddFaultTest() : m_db({{"Name", KFT_STRING, 100}, {"Count", KFT_INTEGER, 101}})
    {
        m_db.Add("A");
        m_db.Add("B");
        CKTranRec* pOut = nullptr;
        EXPECT_EQ(m_db->GoToRecord("A", pOut), KRC_OK);
        m_before = CursorOf(m_db.Db());
    }

    // Checks the state one run left. A run that met a fault must have failed
    // and left everything as it was; a run that met none added its record,
    // which is deleted again.
    void CheckAndRestore(KRETURNCODE rc, bool bHit, CKTranRec* pOut)
    {
        if (rc == KRC_OK) {
            EXPECT_FALSE(bHit) << "a fault was met, yet AddNew reported success";
            EXPECT_EQ(m_db->GetRecordCount(), 3);
            CKTranRec* pCurrent = nullptr;
            EXPECT_EQ(m_db->GetCurrentRecord(pCurrent), KRC_OK);
            EXPECT_EQ(pCurrent, pOut);
            EXPECT_EQ(m_db->DeleteCurrentRecord(), KRC_EOF);
            EXPECT_EQ(m_db->GoToRecord("A", pCurrent), KRC_OK);
            return;
        }
        EXPECT_EQ(pOut, kUntouched);
        EXPECT_EQ(m_db->GetRecordCount(), 2);
        EXPECT_EQ(CKTranDBTestAccess::RecordIdMap(m_db.Db())->GetCount(), 2);
        EXPECT_EQ(ListIds(*CKTranDBTestAccess::RecordList(m_db.Db())), "A B ");
        EXPECT_TRUE(CursorOf(m_db.Db()) == m_before);
    }

    CStoreDb m_db;
    SCursor m_before{};
};

const char kArrayLowMemory[] = "AllocRecord : Low memory. Unable to allocate required memory IN file\n";
const char kArrayUnknown[] = "AllocRecord : Unknown error\n";
const char kAddUnknown[] = "CKTranDB::AddNew : Unknown error\n";

// Running out of memory anywhere, the value array included, fails the add:
// a record without its array could hold no value.
TEST_P(StoreAddFaultTest, OutOfMemoryIsReportedAndTakesTheRecordBack)
{
    const SAddFaultCase& c = GetParam();
    CKTranRec* pOut = kUntouched;
    const std::vector<FaultOutcome> expected{{KRC_ERROR, KERR_LOW_MEMORY, {c.pszLowMemory}},
                                             {KRC_ERROR, KERR_LOW_MEMORY, {kArrayLowMemory, c.pszLowMemory}}};
    std::vector<FaultOutcome> seen;
    SweepAllocFaults(
        AFX_FAULT_MEMORY, [&] { pOut = kUntouched; return c.fnAdd(m_db.Db(), pOut); },
        [&](const FaultOutcome& outcome, bool bHit) {
            if (outcome.rc != KRC_OK)
                seen.push_back(outcome);
            CheckAndRestore(outcome.rc, bHit, pOut);
        });
    ExpectOutcomes(seen, expected);
}

// Only running out of memory is AddNew's to report as such. A fault of the
// class library while the list or the index grows reaches the caller; one
// that the record absorbed (its id copy, its value array) fails the add
// as an unknown error. The record is taken back in every case.
TEST_P(StoreAddFaultTest, OtherFaultsPassThroughAndTakeTheRecordBack)
{
    const SAddFaultCase& c = GetParam();
    CKTranRec* pOut = kUntouched;
    const std::vector<FaultOutcome> expected{{KRC_ERROR, KERR_UNKNOWN, {kAddUnknown}},
                                             {KRC_ERROR, KERR_UNKNOWN, {kArrayUnknown, kAddUnknown}}};
    std::vector<FaultOutcome> seen;
    int nThrown = 0;
    SweepAllocFaults(
        AFX_FAULT_OTHER,
        [&] {
            pOut = kUntouched;
            try {
                return c.fnAdd(m_db.Db(), pOut);
            } catch (CMemoryException* e) {
                e->Delete();
                ADD_FAILURE() << "an out-of-memory exception left AddNew";
                return kThrown;
            } catch (CException* e) {
                e->Delete();
                return kThrown;
            }
        },
        [&](const FaultOutcome& outcome, bool bHit) {
            if (outcome.rc == kThrown)
                ++nThrown;
            else if (outcome.rc != KRC_OK)
                seen.push_back(outcome);
            CheckAndRestore(outcome.rc, bHit, pOut);
        });
    EXPECT_GT(nThrown, 0);
    ExpectOutcomes(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(BothForms, StoreAddFaultTest, ::testing::ValuesIn(kAddFaultCases),
                         [](const ::testing::TestParamInfo<SAddFaultCase>& info) {
                             return std::string(info.param.pszName);
                         });

}  // namespace
