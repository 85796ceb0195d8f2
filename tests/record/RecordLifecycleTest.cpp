// A record's birth and end: its initial state, the value array and what
// happens when it cannot be made or released cleanly.
#include "FakeRecurring.h"
#include "RecordFixture.h"

using Access = CKTranRecTestAccess;

namespace {

class RecordLifecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fields.Add("a", KFT_INTEGER);
        m_fields.Add("b", KFT_STRING);
        m_fields.Add("c", KFT_BINARY);
    }

    FieldMap m_fields;
    CMapStringToPtr m_index;
};

TEST_F(RecordLifecycle, NewRecordStartsEmpty)
{
    CKTranRec rec("R1", &m_index, m_fields.Ptr());
    SetLastKestError(0);

    EXPECT_EQ(rec.GetRecordStatus(), KRECSTATUS_1);
    EXPECT_EQ(rec.GetUserData(), 0ul);
    EXPECT_EQ(rec.GetRecurringDate(), KDATE_NONE);
    EXPECT_EQ(rec.IsRecurringRecord(), 0);
    EXPECT_EQ(rec.GetRecurObject(), nullptr);

    const char* psz = "sentinel";
    EXPECT_EQ(rec.GetRecSplitTags(psz), KRC_OK);
    EXPECT_EQ(psz, nullptr);
    psz = "sentinel";
    EXPECT_EQ(rec.GetModifedInfo(psz), KRC_ERROR);
    EXPECT_EQ(psz, nullptr);
    EXPECT_EQ(GetLastKestError(), 0u) << "missing modified info is not an error code";

    // One empty slot per template, and the index is the database's to fill.
    CPtrArray* pValues = Access::Values(rec);
    ASSERT_NE(pValues, nullptr);
    ASSERT_EQ(pValues->GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pValues->GetAt(i), nullptr);
    }
    EXPECT_EQ(m_index.GetCount(), 0);
    EXPECT_EQ(Access::FieldIter(rec), nullptr);

    // The count follows the map, not the array.
    m_fields.Add("late", KFT_INTEGER);
    EXPECT_EQ(rec.GetFieldCount(), 4);
    EXPECT_EQ(pValues->GetSize(), 3);
    m_fields.Clear();   // keep the record's release clean
}

TEST_F(RecordLifecycle, RecordWithoutIdReportsItUntilGivenOne)
{
    CKTranRec rec(&m_index, m_fields.Ptr());
    LogCapture log;
    SetLastKestError(0);
    const char* pszId = "untouched";
    EXPECT_EQ(rec.GetRecordId(pszId), KRC_ERROR);
    EXPECT_STREQ(pszId, "untouched");
    EXPECT_EQ(log.Joined(1), "CKTranRec::GetRecordId : Invalid record Id\n");
    EXPECT_EQ(GetLastKestError(), KERR_BAD_RECORD_ID);

    ASSERT_EQ(rec.SetRecordId("R9"), KRC_OK);
    ASSERT_EQ(rec.GetRecordId(pszId), KRC_OK);
    EXPECT_STREQ(pszId, "R9");
}

// The array allocation is guarded and reported; the record is still made.
TEST_F(RecordLifecycle, ArrayAllocationFailureIsReported)
{
    struct Case {
        AFX_FAULT eFault;
        const char* pszMessage;
        unsigned nCode;
    };
    const Case cases[] = {
        {AFX_FAULT_MEMORY, "AllocRecord : Low memory. Unable to allocate required memory IN file\n", KERR_LOW_MEMORY},
        {AFX_FAULT_OTHER, "AllocRecord : Unknown error\n", KERR_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszMessage);
        LogCapture log;
        SetLastKestError(0);
        FaultGuard guard;
        AfxFaultArm(1, c.eFault);   // the id copy succeeds, the array fails
        CKTranRec rec("R1", &m_index, m_fields.Ptr());
        EXPECT_EQ(AfxFaultHits(), 1);
        AfxFaultDisarm();

        EXPECT_EQ(Access::Values(rec), nullptr);
        EXPECT_EQ(log.Joined(1), c.pszMessage);
        EXPECT_EQ(GetLastKestError(), c.nCode);
        const char* pszId = nullptr;
        ASSERT_EQ(rec.GetRecordId(pszId), KRC_OK);
        EXPECT_STREQ(pszId, "R1");
    }
}

// Each allocation of the constructor failing in turn: a failed id copy
// leaves no id, a failed array no array, and a failure while the array
// grows leaves the constructor (the creator catches it) without a leak.
TEST_F(RecordLifecycle, EveryConstructorAllocationCanFail)
{
    struct Case {
        long nOkBefore;
        bool bThrows;
        bool bHasId;
        bool bHasValues;
    };
    const Case cases[] = {
        {0, false, false, true},
        {1, false, true, false},
        {2, true, false, false},
        {3, false, true, true},   // nothing left to fail
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nOkBefore);
        FaultGuard guard;
        AfxFaultArmOnce(c.nOkBefore, AFX_FAULT_MEMORY);
        bool bThrown = false;
        try {
            CKTranRec rec("R1", &m_index, m_fields.Ptr());
            EXPECT_EQ(Access::RecordId(rec) != nullptr, c.bHasId);
            EXPECT_EQ(Access::Values(rec) != nullptr, c.bHasValues);
        } catch (CMemoryException* e) {
            e->Delete();
            bThrown = true;
        }
        EXPECT_EQ(bThrown, c.bThrows);
        EXPECT_EQ(AfxFaultHits(), c.bThrows || !c.bHasId || !c.bHasValues ? 1 : 0);
    }
}

// Templates added after the record was made have no slot: releasing the
// record reports it, yet gives back every value it has, with its type, and
// its recurring object.
TEST_F(RecordLifecycle, FreeRecordOnShortArrayReportsAndReleasesAll)
{
    int nDestroyed = 0;
    CKTranRec rec("R1", &m_index, m_fields.Ptr());
    Block block("payload");
    ASSERT_EQ(rec.SetField("a", 5), KRC_OK);
    ASSERT_EQ(rec.SetField("b", "text"), KRC_OK);
    ASSERT_EQ(rec.SetField("c", block.Get()), KRC_OK);
    rec.SetRecurRecStatus(1);
    ASSERT_EQ(rec.SetRecurringObject(new FakeRecurring(&nDestroyed)), 1);
    m_fields.Add("late", KFT_STRING);

    LogCapture log;
    SetLastKestError(0);
    EXPECT_EQ(Access::FreeRecord(rec), KRC_ERROR);
    EXPECT_EQ(log.Joined(1), "CKTranRec::FreeRecord : Database is corrupt\n");
    EXPECT_EQ(GetLastKestError(), KERR_DB_CORRUPT);
    EXPECT_EQ(Access::Values(rec), nullptr);
    EXPECT_EQ(Access::Recurring(rec), nullptr);
    EXPECT_EQ(nDestroyed, 1);
    // The destructor then has only the strings left; the sanitizer run
    // shows that nothing leaked.
}

// Destroying a record deletes its recurring object only while the flag is
// set, whether or not the record has a value array.
TEST_F(RecordLifecycle, DestructionDeletesRecurringObjectOnlyUnderFlag)
{
    struct Case {
        int bFlag;
        bool bWithValues;
        int nDeleted;
    };
    const Case cases[] = {{1, true, 1}, {0, true, 0}, {1, false, 1}, {0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "flag " << c.bFlag << " values " << c.bWithValues);
        int nDestroyed = 0;
        FakeRecurring* pObject = new FakeRecurring(&nDestroyed);
        CKTranRec* pRec = c.bWithValues ? new CKTranRec("R1", &m_index, m_fields.Ptr())
                                        : NewRecordWithoutValues("R1", &m_index, m_fields.Ptr());
        pRec->SetRecurRecStatus(1);
        ASSERT_EQ(pRec->SetRecurringObject(pObject), 1);
        pRec->SetRecurRecStatus(c.bFlag);
        delete pRec;
        EXPECT_EQ(nDestroyed, c.nDeleted);
        if (nDestroyed == 0)
            delete pObject;   // still the caller's
    }
}

}  // namespace
