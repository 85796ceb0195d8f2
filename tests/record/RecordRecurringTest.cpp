// The recurring flag and object: which calls take, keep, hand out or
// delete the object.
#include "FakeRecurring.h"
#include "RecordFixture.h"

using Access = CKTranRecTestAccess;

namespace {

class RecordRecurring : public ::testing::Test {
protected:
    FieldMap m_fields;
    CKTranRec m_rec{"R1", nullptr, m_fields.Ptr()};
};

TEST_F(RecordRecurring, OrdinaryRecordTakesNoObject)
{
    int nDestroyed = 0;
    FakeRecurring object(&nDestroyed);
    EXPECT_EQ(m_rec.SetRecurringObject(&object), 0);
    EXPECT_EQ(Access::Recurring(m_rec), nullptr);
    EXPECT_EQ(m_rec.GetRecurObject(), nullptr);
    EXPECT_EQ(nDestroyed, 0);
}

TEST_F(RecordRecurring, FlagAndObjectFollowTheirRules)
{
    int nFirstGone = 0;
    int nSecondGone = 0;
    FakeRecurring* pFirst = new FakeRecurring(&nFirstGone);
    FakeRecurring* pSecond = new FakeRecurring(&nSecondGone);

    m_rec.SetRecurRecStatus(7);   // stored as given
    EXPECT_EQ(m_rec.IsRecurringRecord(), 7);
    ASSERT_EQ(m_rec.SetRecurringObject(pFirst), 1);
    EXPECT_EQ(m_rec.GetRecurObject(), pFirst);

    // Clearing the flag hides the object but keeps it, and refuses another.
    m_rec.SetRecurRecStatus(0);
    EXPECT_EQ(m_rec.GetRecurObject(), nullptr);
    EXPECT_EQ(Access::Recurring(m_rec), pFirst);
    EXPECT_EQ(m_rec.SetRecurringObject(pSecond), 0);
    EXPECT_EQ(Access::Recurring(m_rec), pFirst);

    m_rec.SetRecurRecStatus(1);
    EXPECT_EQ(m_rec.GetRecurObject(), pFirst);
    // The object already held is kept, not deleted.
    EXPECT_EQ(m_rec.SetRecurringObject(pFirst), 1);
    EXPECT_EQ(nFirstGone, 0);
    EXPECT_EQ(m_rec.GetRecurObject(), pFirst);

    // Another object replaces it; null replaces that one.
    EXPECT_EQ(m_rec.SetRecurringObject(pSecond), 1);
    EXPECT_EQ(nFirstGone, 1);
    EXPECT_EQ(m_rec.GetRecurObject(), pSecond);
    EXPECT_EQ(m_rec.SetRecurringObject(nullptr), 1);
    EXPECT_EQ(nSecondGone, 1);
    EXPECT_EQ(m_rec.GetRecurObject(), nullptr);
    EXPECT_EQ(m_rec.IsRecurringRecord(), 1);
}

TEST_F(RecordRecurring, RecurringWithoutObjectRefusesDump)
{
    m_rec.SetRecurRecStatus(1);
    LogCapture log;
    SetLastKestError(0);
    EXPECT_EQ(m_rec.PrintSelf(), KRC_ERROR);
    EXPECT_EQ(log.Joined(1), "CKTranRec::PrintSelf : Invalid Recurring record\n");
    EXPECT_EQ(log.Texts(4).size(), 0u);
    EXPECT_EQ(GetLastKestError(), KERR_BAD_RECURRING);
}

// The dump of a recurring record is the object's, whatever the count.
TEST_F(RecordRecurring, DumpGoesToTheObject)
{
    for (KRETURNCODE rc : {KRC_OK, KRC_NODATA, KRC_ERROR}) {
        FakeRecurring* pObject = new FakeRecurring;
        pObject->SetResult(FakeRecurringCall::kPrintSelf, rc);
        m_rec.SetRecurRecStatus(1);
        ASSERT_EQ(m_rec.SetRecurringObject(pObject), 1);
        LogCapture log;
        EXPECT_EQ(m_rec.PrintSelf(3), rc);
        ASSERT_EQ(pObject->Calls().size(), 1u);
        EXPECT_EQ(pObject->LastCall().eOp, FakeRecurringCall::kPrintSelf);
        EXPECT_TRUE(log.Entries().empty());
    }
}

}  // namespace
