// One case per way the match index can go stale, and its fallback when it
// cannot be built: each query must give the scan's answer in every respect.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FaultGuard.h"
#include "MatchIndexFixture.h"
#include "StoreFixture.h"

using namespace matchindextest;
using namespace storetest;

namespace {

const std::vector<SField> kNameAndCity = {{"Name", KFT_STRING, 100}, {"City", KFT_STRING, 101}};

class MatchIndexInvalidation : public testing::Test {
protected:
    CKTranRec* Add(CStoreDb& db, const char* pszId, const char* pszName, const char* pszCity = "Leeds")
    {
        CKTranRec* pRecord = db.Add(pszId);
        pRecord->SetField("Name", pszName);
        pRecord->SetField("City", pszCity);
        return pRecord;
    }

    // The index's answer, checked against the scan's.
    CKTranRec* Match(CStoreDb& db, CKTranRec* pGiven, const std::string& strWhat)
    {
        const SObserved indexed = Observe(db.Db(), pGiven, true);
        EXPECT_EQ(indexed, Observe(db.Db(), pGiven, false)) << strWhat;
        EXPECT_TRUE(CKTranDBTestAccess::HasMatchIndex(db.Db())) << strWhat;
        return indexed.rc == KRC_OK ? indexed.pMatch : nullptr;
    }

    void Delete(const char* pszId)
    {
        CKTranRec* pAt = nullptr;
        ASSERT_EQ(m_db->GoToRecord(pszId, pAt), KRC_OK) << pszId;
        ASSERT_NE(m_db->DeleteCurrentRecord(), KRC_ERROR) << pszId;
    }

    CStoreDb m_db{kNameAndCity};
};

// Records that share a key sit in one bucket in list order; rewriting one
// to its own key must not move it past the others.
TEST_F(MatchIndexInvalidation, ValueRewrittenToItsOwnKeyKeepsListOrder)
{
    CKTranRec* p0 = Add(m_db, "r0", "Smith");
    CKTranRec* p1 = Add(m_db, "r1", "smith");
    Add(m_db, "r2", "S-mith");
    CKTranRec* pGiven = Add(m_db, "given", "SMITH.");
    EXPECT_EQ(Match(m_db, pGiven, "first"), p0);
    p0->SetField("Name", "SMITH");
    EXPECT_EQ(Match(m_db, pGiven, "head rewritten to its key"), p0);
    p1->SetField("Name", "smith");
    p0->SetField("Name", "Jones");
    EXPECT_EQ(Match(m_db, pGiven, "head moved away"), p1);
    p0->SetField("Name", "Smith");
    EXPECT_EQ(Match(m_db, pGiven, "head back under its key"), p0);
}

TEST_F(MatchIndexInvalidation, DeletedBucketHeadsHandOnToTheNext)
{
    Add(m_db, "r0", "Smith");
    CKTranRec* p1 = Add(m_db, "r1", "smith");
    CKTranRec* p2 = Add(m_db, "r2", "S.mith");
    Add(m_db, "r3", "Jones");
    CStoreDb other(kNameAndCity);
    CKTranRec* pGiven = Add(other, "given", "SMITH");
    Match(m_db, pGiven, "built");
    Delete("r0");
    EXPECT_EQ(Match(m_db, pGiven, "head deleted"), p1);
    Delete("r1");
    EXPECT_EQ(Match(m_db, pGiven, "next head deleted"), p2);
    CKTranRec* p4 = Add(m_db, "r4", "smith");
    Delete("r2");
    EXPECT_EQ(Match(m_db, pGiven, "only the newcomer left"), p4);
    Delete("r4");
    EXPECT_EQ(Match(m_db, pGiven, "bucket empty"), nullptr);
}

// A recurring record is read through its object, in list order, whatever
// its own values; turned back, it is filed under its values again.
TEST_F(MatchIndexInvalidation, RecurringToggledIsComparedThroughItsObject)
{
    CStoreDb db({{"Name", KFT_STRING, 100}});
    CKTranRec* p0 = db.Add("r0");
    CKTranRec* p1 = db.Add("r1");
    p0->SetField("Name", "Smith");
    p1->SetField("Name", "smith");
    CKTranRec standalone(nullptr, CKTranDBTestAccess::FieldMap(db.Db()));
    CKTranRec* pGiven = &standalone;
    pGiven->SetField("Name", "SMITH");
    EXPECT_EQ(Match(db, pGiven, "plain"), p0);

    p0->SetRecurRecStatus(1);
    CJournalRecurring::SAnswers answers{"Jones", 0.0, false, true, KRC_OK};
    p0->SetRecurringObject(new CJournalRecurring("r0's object", answers));
    const SObserved recurring = Observe(db.Db(), pGiven, true);
    EXPECT_EQ(recurring, Observe(db.Db(), pGiven, false));
    EXPECT_EQ(recurring.pMatch, p1);
    EXPECT_EQ(recurring.journal,
              (std::vector<std::string>{"r0's object reads Name as " + std::to_string(static_cast<int>(KFT_STRING))}));

    // An object that answers what the record held makes it the match again.
    answers.pszText = "smith";
    p0->SetRecurringObject(new CJournalRecurring("r0's object", answers));
    EXPECT_EQ(Match(db, pGiven, "recurring and equal"), p0);

    p0->SetRecurringObject(nullptr);   // a record owns its object only while recurring
    p0->SetRecurRecStatus(0);
    p0->SetField("Name", "Jones");
    EXPECT_EQ(Match(db, pGiven, "plain again, rewritten"), p1);
}

// Fields can be added only while a database is empty; records made after
// that have the new field, and the index must key them by it.
TEST_F(MatchIndexInvalidation, FieldAddedLateIsCompared)
{
    CKTranRec* pGiven = nullptr;
    CStoreDb other(kNameAndCity);
    pGiven = Add(other, "given", "Smith", "York");
    Add(m_db, "r0", "Smith", "Leeds");
    Match(m_db, pGiven, "before");
    ASSERT_EQ(m_db->DeleteAllRecords(), KRC_OK);
    ASSERT_EQ(m_db->AddField("Zip", "Zip", KFT_INTEGER, 102, 0), KRC_OK);
    ASSERT_EQ(other->DeleteAllRecords(), KRC_OK);
    ASSERT_EQ(other->AddField("Zip", "Zip", KFT_INTEGER, 102, 0), KRC_OK);
    pGiven = Add(other, "given", "Smith", "York");
    pGiven->SetField("Zip", 7);
    CKTranRec* p1 = Add(m_db, "r1", "Smith", "York");
    p1->SetField("Zip", 8);
    CKTranRec* p2 = Add(m_db, "r2", "smith", "YORK");
    p2->SetField("Zip", 7);
    EXPECT_EQ(Match(m_db, pGiven, "after"), p2);
}

// A database on a shared map sees the map grow under its records when the
// owner adds a field: its records come up short, and reading the new field
// of one is reported, as the scan reports it.
TEST_F(MatchIndexInvalidation, SharedMapGrownByItsOwner)
{
    CStoreDb owner(kNameAndCity);
    CStoreDb sharer(owner, 1, 0);
    Add(sharer, "s0", "Smith");
    CKTranRec* p1 = Add(sharer, "s1", "Jones");
    EXPECT_EQ(Match(sharer, p1, "before"), p1);
    ASSERT_EQ(owner->AddField("Zip", "Zip", KFT_INTEGER, 102, 0), KRC_OK);
    CKTranRec* p2 = Add(sharer, "s2", "Jones");
    p2->SetField("Zip", 7);
    const SObserved grown = Observe(sharer.Db(), p2, true);
    EXPECT_EQ(grown, Observe(sharer.Db(), p2, false));
    EXPECT_EQ(grown.pMatch, p2);
    EXPECT_EQ(grown.logs, (std::vector<std::string>{"CKTranRec::GetField : Database is corrupt\n"}));
}

// Without memory for the index the scan answers, and nothing says so. The
// fault is moved over every allocation of a query that builds the index;
// where it hits the index (the index is then missing), the answer must be
// the fault-free scan's exactly.
TEST_F(MatchIndexInvalidation, IndexWithoutMemoryFallsBackToTheScanSilently)
{
    for (int i = 0; i < 40; ++i)
        Add(m_db, ("r" + std::to_string(i)).c_str(), i % 7 == 0 ? "Smith" : "Jones", i < 20 ? "Leeds" : "York");
    CStoreDb other(kNameAndCity);
    CKTranRec* pGiven = Add(other, "given", "SMITH", "york");
    const SObserved expected = Observe(m_db.Db(), pGiven, false);
    ASSERT_EQ(expected.rc, KRC_OK);

    FaultGuard guard;
    int nFallbacks = 0;
    for (long nOkBefore = 0;; ++nOkBefore) {
        CKTranDBTestAccess::DropMatchIndex(m_db.Db());
        AfxFaultArmOnce(nOkBefore, AFX_FAULT_MEMORY);
        SObserved observed;
        bool bRaised = false;
        try {
            observed = Observe(m_db.Db(), pGiven, true);
        } catch (CException* e) {
            e->Delete();   // a fault outside the index, as the scan meets it
            bRaised = true;
        }
        const long nHits = AfxFaultHits();
        AfxFaultDisarm();
        if (nHits == 0)
            break;
        if (bRaised || CKTranDBTestAccess::HasMatchIndex(m_db.Db()))
            continue;
        if (observed.rc == KRC_NODATA && observed.logs.empty())
            continue;   // the fault hit the compatibility test's walk
        EXPECT_EQ(observed, expected) << "fault after " << nOkBefore << " allocations";
        ++nFallbacks;
    }
    EXPECT_GT(nFallbacks, 0);
    EXPECT_EQ(Observe(m_db.Db(), pGiven, true), expected);
    EXPECT_TRUE(CKTranDBTestAccess::HasMatchIndex(m_db.Db()));
}

}  // namespace
