// Random sequences of store and cursor operations, checked step by step
// against a plain model of the record list and its cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "StoreFixture.h"
#include "kvUtil.h"

using namespace storetest;

namespace {

// Put into the out-parameter before each step and never dereferenced: if it is still there
// afterwards, the store did not write the parameter, which a null pointer could not tell apart
// from a written null.
CKTranRec* const kUntouched = reinterpret_cast<CKTranRec*>(0x1);

// The record list as ids in list order, and the cursor as list indexes
// (-1 for none). Indexes are fixed up when a record before them leaves.
class CCursorModel {
public:
    // What the store must return, write and leave as last error for one call. The test zeroes the
    // last error before each step, so 0 here means the call set none.
    struct SResult {
        KRETURNCODE rc;
        std::string strOut;   // "=" when the out-parameter is not written
        unsigned nError;
    };

    SResult Add(const std::string& strId)
    {
        // A duplicate id is refused before anything changes, so the cursor stays where it was.
        if (std::find(m_ids.begin(), m_ids.end(), strId) != m_ids.end())
            return {KRC_ERROR, "=", KERR_BAD_RECORD_ID};
        m_ids.push_back(strId);
        // The new record becomes current: a third record gives 1/2/-1, the first one -1/0/-1.
        Place(Last() - 1, Last(), -1);
        return {KRC_OK, strId, 0};
    }

    SResult First()
    {
        if (m_ids.empty())
            return {KRC_EOF, "=", 0};
        Place(-1, 0, Next(0));
        return {KRC_OK, m_ids[0], 0};
    }

    SResult LastOne()
    {
        if (m_ids.empty())
            return {KRC_EOF, "=", 0};
        Place(Last() - 1, Last(), -1);
        return {KRC_OK, m_ids[m_nCurrent], 0};
    }

    // Stepping off the last record reports end of file once with the cursor moved and from then on
    // with it unchanged. With three records, 1/2/-1 becomes 2/-1/-1, from where MovePrev comes
    // back to 1/2/-1.
    SResult MoveNext()
    {
        if (m_ids.empty() || (m_nCurrent < 0 && m_nNext < 0))
            return {KRC_EOF, "=", 0};
        if (m_nNext < 0) {
            Place(m_nCurrent, -1, -1);
            return {KRC_EOF, "=", 0};
        }
        Place(m_nCurrent, m_nNext, Next(m_nNext));
        return {KRC_OK, m_ids[m_nCurrent], 0};
    }

    SResult MovePrev()
    {
        if (m_ids.empty())
            return {KRC_EOF, "=", 0};
        if (m_nCurrent < 0 && m_nPrev < 0)
            return {KRC_BOF, "=", 0};
        if (m_nPrev < 0) {
            // Stepping off the front keeps the first record as next, so MoveNext returns to it.
            Place(-1, -1, m_nCurrent);
            return {KRC_BOF, "=", 0};
        }
        // The old current becomes next; coming from past the end it is -1, which is right for the
        // last record.
        Place(m_nPrev - 1, m_nPrev, m_nCurrent);
        return {KRC_OK, m_ids[m_nCurrent], 0};
    }

    SResult GoTo(const std::string& strId)
    {
        const auto it = std::find(m_ids.begin(), m_ids.end(), strId);
        // A failed lookup leaves the cursor alone.
        if (it == m_ids.end())
            return {KRC_ERROR, "=", KERR_RECORD_NOT_FOUND};
        const int n = static_cast<int>(it - m_ids.begin());
        Place(n - 1, n, Next(n));
        return {KRC_OK, strId, 0};
    }

    SResult Current() const
    {
        if (m_nCurrent < 0)
            return {NoCurrent(), "=", 0};
        return {KRC_OK, m_ids[m_nCurrent], 0};
    }

    // The successor becomes current. Deleting b from a, b, c at 0/1/2 leaves a, c at 0/1/-1, with
    // c current.
    SResult Delete()
    {
        if (m_ids.empty())
            return {KRC_ERROR, "=", KERR_DB_EMPTY};
        if (m_nCurrent < 0)
            return {NoCurrent(), "=", 0};
        const int n = m_nCurrent;
        m_ids.erase(m_ids.begin() + n);
        // The successor now sits at index n; the previous node is unchanged.
        if (n > Last()) {
            // The last record was deleted: the result is end of file although the deletion took
            // place, and the cursor stands past the end with the new last record, if there is one,
            // as previous.
            Place(m_nPrev, -1, -1);
            return {KRC_EOF, "=", 0};
        }
        Place(m_nPrev, n, Next(n));
        return {KRC_OK, "=", 0};
    }

    SResult DeleteAll()
    {
        if (!m_ids.empty()) {
            m_ids.clear();
            Place(-1, -1, -1);
        }
        return {KRC_OK, "=", 0};
    }

    // The records outlive closing and opening; only the cursor is reset, to the first record.
    void Reopen()
    {
        if (m_ids.empty())
            Place(-1, -1, -1);
        else
            Place(-1, 0, Next(0));
    }

    std::string CursorText() const { return IdAt(m_nPrev) + "/" + IdAt(m_nCurrent) + "/" + IdAt(m_nNext); }
    int Count() const { return static_cast<int>(m_ids.size()); }
    const std::vector<std::string>& Ids() const { return m_ids; }
    // An empty list is at both ends at once, since all three indexes are -1.
    int IsEof() const { return m_nCurrent < 0 && m_nNext < 0; }
    int IsBof() const { return m_nCurrent < 0 && m_nPrev < 0; }

private:
    int Last() const { return static_cast<int>(m_ids.size()) - 1; }
    int Next(int n) const { return n < Last() ? n + 1 : -1; }
    // Before the first record only next is set, which gives KRC_BOF; past the end or in an empty
    // list it is KRC_EOF.
    KRETURNCODE NoCurrent() const { return (m_nNext >= 0 && m_nPrev < 0) ? KRC_BOF : KRC_EOF; }
    std::string IdAt(int n) const { return n < 0 ? "-" : m_ids[n]; }
    void Place(int nPrev, int nCurrent, int nNext)
    {
        m_nPrev = nPrev;
        m_nCurrent = nCurrent;
        m_nNext = nNext;
    }

    std::vector<std::string> m_ids;
    // While a record is current, previous and next are its direct neighbours or -1. Without one,
    // at most one of them is set: the last record as previous or the first as next.
    int m_nPrev = -1;
    int m_nCurrent = -1;
    int m_nNext = -1;
};

enum EOp { kAddGiven, kAddGenerated, kDelete, kDeleteAll, kFirst, kLast, kNext, kPrev, kGoTo, kCurrent, kReopen };

// Weights keep the database between empty and a few dozen records, so that
// both ends of the list and the empty database are met often.
EOp PickOp(std::mt19937& rng)
{
    // Five of the twenty entries add and three delete, but adds of an id already present and
    // deletes without a current record change nothing.
    static const EOp weighted[] = {kAddGiven, kAddGiven, kAddGiven, kAddGenerated, kAddGenerated, kDelete,
                                   kDelete,   kDelete,   kFirst,    kLast,         kNext,         kNext,
                                   kNext,     kPrev,     kPrev,     kPrev,         kGoTo,         kGoTo,
                                   kCurrent,  kReopen};
    // Drawn before the test for kDeleteAll, so each call takes two numbers from the generator.
    // Another draw, or another order, changes the sequence every seed stands for.
    const unsigned nPick = static_cast<unsigned>(rng() % (sizeof weighted / sizeof weighted[0]));
    // Emptying everything is rare, or the walks would never get long.
    if (rng() % 60 == 0)
        return kDeleteAll;
    return weighted[nPick];
}

class CursorModelTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(CursorModelTest, RandomSequencesFollowTheModel)
{
    std::mt19937 rng(GetParam());
    CStoreDb db({{"Name", KFT_STRING, 100}});
    CCursorModel model;
    LogCapture log(false);

    for (int nStep = 0; nStep < 3000; ++nStep) {
        // A small pool of ids, so that duplicates and lookups of deleted
        // records come up.
        const std::string strPoolId = "r" + std::to_string(rng() % 40);
        const EOp eOp = PickOp(rng);
        CKTranRec* pOut = kUntouched;
        SetLastKestError(0);
        KRETURNCODE rc = KRC_OK;
        CCursorModel::SResult expected{KRC_OK, "=", 0};

        switch (eOp) {
        case kAddGiven:
            rc = db->AddNew(strPoolId.c_str(), pOut);
            expected = model.Add(strPoolId);
            break;
        case kAddGenerated:
            rc = db->AddNew(pOut);
            // The id is known only from the returned record, so the call must have succeeded
            // before IdOf may read pOut. The model then refuses an id that is already in the list,
            // which fails the comparison below.
            ASSERT_EQ(rc, KRC_OK);
            expected = model.Add(IdOf(pOut));
            break;
        case kDelete: rc = db->DeleteCurrentRecord(); expected = model.Delete(); break;
        case kDeleteAll: rc = db->DeleteAllRecords(); expected = model.DeleteAll(); break;
        case kFirst: rc = db->MoveFirst(pOut); expected = model.First(); break;
        case kLast: rc = db->MoveLast(pOut); expected = model.LastOne(); break;
        case kNext: rc = db->MoveNext(pOut); expected = model.MoveNext(); break;
        case kPrev: rc = db->MovePrev(pOut); expected = model.MovePrev(); break;
        case kGoTo: rc = db->GoToRecord(strPoolId.c_str(), pOut); expected = model.GoTo(strPoolId); break;
        case kCurrent: rc = db->GetCurrentRecord(pOut); expected = model.Current(); break;
        case kReopen:
            ASSERT_EQ(db->Close(), KRC_OK);
            ASSERT_EQ(db->Open(), KRC_OK);
            model.Reopen();
            break;
        }

        SCOPED_TRACE(::testing::Message() << "seed " << GetParam() << " step " << nStep << " op " << eOp);
        // Fatal checks, because after the first difference store and model would stay apart and
        // every later step would fail too.
        ASSERT_EQ(rc, expected.rc);
        ASSERT_EQ(pOut == kUntouched ? std::string("=") : IdOf(pOut), expected.strOut);
        ASSERT_EQ(GetLastKestError(), expected.nError);
        ASSERT_EQ(CursorText(db.Db()), model.CursorText());
        ASSERT_EQ(db->IsEof(), model.IsEof());
        ASSERT_EQ(db->IsBof(), model.IsBof());
        ASSERT_EQ(db->GetRecordCount(), model.Count());
        // The id index must shrink with the list; an entry left behind by a deletion shows here.
        ASSERT_EQ(CKTranDBTestAccess::RecordIdMap(db.Db())->GetCount(), model.Count());
    }

    // The list itself, in order, and every id found through the index.
    std::string strModelIds;
    for (const std::string& strId : model.Ids()) {
        strModelIds += strId + " ";
        CKTranRec* pFound = nullptr;
        // GoToRecord moves the store's cursor without the model, so this has to wait until the
        // steps are over.
        EXPECT_EQ(db->GoToRecord(strId.c_str(), pFound), KRC_OK);
        EXPECT_EQ(IdOf(pFound), strId);
    }
    EXPECT_EQ(ListIds(*CKTranDBTestAccess::RecordList(db.Db())), strModelIds);
}

INSTANTIATE_TEST_SUITE_P(Seeds, CursorModelTest, ::testing::Values(1u, 7u, 42u, 2024u, 99991u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "Seed" + std::to_string(info.param);
                         });

}  // namespace
