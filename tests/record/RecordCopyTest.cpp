// Copies of a record are independent records: their own strings, values
// and array, no recurring object, and no index entry.
#include "FakeRecurring.h"
#include "RecordFixture.h"

using Access = CKTranRecTestAccess;

namespace {

// Copies CKTranRec objects by constructor and by assignment and checks what the new record owns,
// shares and leaves behind. The fixture supplies a map of standard fields and an index with one
// hand-made entry; Fill writes data derived from a tag and ExpectFilled reads it back, so the tag
// tells whose data a record holds. The usual path is to fill a source, copy it, change or destroy
// the source, then read the copy again. Other tests follow the recurring object, a database's
// index, self-assignment and failing allocations.
class RecordCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddStandardFields(m_fields);
        // Constructing a record adds nothing to the index, so the entry that a rename can move is
        // put in by hand. The address of m_nPlace is just a marker to recognise it by.
        m_index.SetAt("SRC", &m_nPlace);
    }

    // A source with every attribute and a value in every field that can
    // hold one.
    void Fill(CKTranRec& rec, const std::string& strTag)
    {
        ASSERT_EQ(rec.SetModifiedInfo(("mod-" + strTag).c_str()), KRC_OK);
        ASSERT_EQ(rec.SetLinkedRecordId(("link-" + strTag).c_str()), KRC_OK);
        ASSERT_EQ(rec.SetRecSplitTags(("tags-" + strTag).c_str()), KRC_OK);
        rec.SetRecordStatus(KRECSTATUS_3);
        rec.SetUserData(0xBEEF);
        // Halves and quarters are exact in binary, so ExpectFilled can compare these doubles with
        // == and no tolerance.
        rec.SetRecurringDate(45000.5);
        ASSERT_EQ(rec.SetField("int", -5), KRC_OK);
        ASSERT_EQ(rec.SetField("flt", 2.5), KRC_OK);
        ASSERT_EQ(rec.SetField("bool", static_cast<unsigned char>(1)), KRC_OK);
        ASSERT_EQ(rec.SetField("str", ("text-" + strTag).c_str()), KRC_OK);
        ASSERT_EQ(rec.SetField("date", COleDateTime(45000.0), KFT_DATE), KRC_OK);
        ASSERT_EQ(rec.SetField("dtm", COleDateTime(45000.75), KFT_DATETIME), KRC_OK);
        ASSERT_EQ(rec.SetField("span", COleDateTimeSpan(1.5)), KRC_OK);
        // The block is freed when Fill returns, yet ExpectFilled reads the payload later, so the
        // record must keep bytes of its own.
        Block block("block-" + strTag);
        ASSERT_EQ(rec.SetField("bin", block.Get()), KRC_OK);
    }

    // Reads back what Fill wrote for that tag.
    void ExpectFilled(CKTranRec& rec, const std::string& strTag)
    {
        const char* psz = nullptr;
        ASSERT_EQ(rec.GetModifedInfo(psz), KRC_OK);
        EXPECT_EQ(std::string(psz), "mod-" + strTag);
        ASSERT_EQ(rec.GetLinkedRecordId(psz), KRC_OK);
        EXPECT_EQ(std::string(psz), "link-" + strTag);
        ASSERT_EQ(rec.GetRecSplitTags(psz), KRC_OK);
        EXPECT_EQ(std::string(psz), "tags-" + strTag);
        EXPECT_EQ(rec.GetRecordStatus(), KRECSTATUS_3);
        EXPECT_EQ(rec.GetUserData(), 0xBEEFul);
        EXPECT_EQ(rec.GetRecurringDate(), 45000.5);
        int n = 0;
        EXPECT_EQ(rec.GetField("int", n), KRC_OK);
        EXPECT_EQ(n, -5);
        double d = 0;
        EXPECT_EQ(rec.GetField("flt", d), KRC_OK);
        EXPECT_EQ(d, 2.5);
        unsigned char b = 0;
        EXPECT_EQ(rec.GetField("bool", b), KRC_OK);
        EXPECT_EQ(b, 1);
        ASSERT_EQ(rec.GetField("str", psz), KRC_OK);
        EXPECT_EQ(std::string(psz), "text-" + strTag);
        COleDateTime dt;
        EXPECT_EQ(rec.GetField("date", dt), KRC_OK);
        EXPECT_EQ(dt.m_dt, 45000.0);
        EXPECT_EQ(rec.GetField("dtm", dt), KRC_OK);
        EXPECT_EQ(dt.m_dt, 45000.75);
        // Fill does not set "time", so its slot stays null; the copy must report no data there
        // rather than a zero date.
        EXPECT_EQ(rec.GetField("time", dt), KRC_NODATA);
        COleDateTimeSpan ts;
        EXPECT_EQ(rec.GetField("span", ts), KRC_OK);
        EXPECT_EQ(ts.m_span, 1.5);
        const unsigned char* pb = nullptr;
        ASSERT_EQ(rec.GetField("bin", pb), KRC_OK);
        EXPECT_EQ(BlockPayload(pb), "block-" + strTag);
    }

    FieldMap m_fields;
    CMapStringToPtr m_index;
    int m_nPlace = 0;
};

TEST_F(RecordCopy, CopyIsIndependentOfItsSource)
{
    CKTranRec* pSource = new CKTranRec("SRC", &m_index, m_fields.Ptr());
    Fill(*pSource, "a");
    CKTranRec copy(*pSource);

    const char* pszId = nullptr;
    ASSERT_EQ(copy.GetRecordId(pszId), KRC_OK);
    EXPECT_STREQ(pszId, "SRC");
    EXPECT_NE(pszId, Access::RecordId(*pSource));
    ExpectFilled(copy, "a");
    ASSERT_NE(Access::Values(copy), Access::Values(*pSource));
    ASSERT_EQ(Access::Values(copy)->GetSize(), Access::Values(*pSource)->GetSize());
    for (int i = 0; i < Access::Values(copy)->GetSize(); ++i) {
        // Slots 5 ("time") and 9 ("odd") are null in both records; comparing them would find equal
        // pointers and fail.
        if (Access::Values(copy)->GetAt(i) != nullptr) {
            EXPECT_NE(Access::Values(copy)->GetAt(i), Access::Values(*pSource)->GetAt(i)) << "slot " << i;
        }
    }
    EXPECT_EQ(Access::RecordIdMap(copy), nullptr);
    // The field map is shared, not copied, so it must outlive both records.
    EXPECT_EQ(Access::FieldMap(copy), m_fields.Ptr());

    // Changing the source changes nothing in the copy, and the copy lives
    // on after the source is gone.
    Fill(*pSource, "b");
    // Fill writes -5 whatever the tag, so refilling with "b" could not reveal a shared int; 99
    // can.
    ASSERT_EQ(pSource->SetField("int", 99), KRC_OK);
    ASSERT_EQ(pSource->SetRecordId("MOVED"), KRC_OK);
    delete pSource;
    ExpectFilled(copy, "a");

    // The copy is in no index: only the source's entry moved.
    void* pPlace = nullptr;
    ASSERT_EQ(m_index.GetCount(), 1);
    EXPECT_TRUE(m_index.Lookup("MOVED", pPlace));
    EXPECT_EQ(pPlace, &m_nPlace);
}

TEST_F(RecordCopy, CopyKeepsTheFlagButNotTheObject)
{
    int nDestroyed = 0;
    {
        CKTranRec source("SRC", &m_index, m_fields.Ptr());
        // The flag comes first: while it is 0, SetRecurringObject returns 0 and does not take the
        // object.
        source.SetRecurRecStatus(1);
        ASSERT_EQ(source.SetRecurringObject(new FakeRecurring(&nDestroyed)), 1);
        CKTranRec copy(source);
        EXPECT_EQ(copy.IsRecurringRecord(), 1);
        EXPECT_EQ(Access::Recurring(copy), nullptr);
        EXPECT_NE(source.GetRecurObject(), nullptr);
    }
    EXPECT_EQ(nDestroyed, 1) << "deleted once, by its one owner";
}

TEST_F(RecordCopy, AssignmentReplacesWhatTheTargetHeld)
{
    struct Case {
        int bTargetFlag;
        int nDeleted;   // the target's old object
    };
    // The target's own flag at the moment of assignment decides: with 1 the old object is deleted,
    // with 0 it is merely dropped and stays the caller's.
    for (const Case& c : {Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.bTargetFlag);
        int nDestroyed = 0;
        FakeRecurring* pOld = new FakeRecurring(&nDestroyed);
        CKTranRec source("SRC", &m_index, m_fields.Ptr());
        Fill(source, "src");
        CKTranRec target("TGT", &m_index, m_fields.Ptr());
        Fill(target, "old");
        target.SetRecurRecStatus(1);
        ASSERT_EQ(target.SetRecurringObject(pOld), 1);
        // Changed only now, since a target with flag 0 would have refused pOld above.
        target.SetRecurRecStatus(c.bTargetFlag);

        target = source;
        EXPECT_EQ(nDestroyed, c.nDeleted);
        if (nDestroyed == 0)
            delete pOld;
        EXPECT_EQ(Access::Recurring(target), nullptr);
        EXPECT_EQ(target.IsRecurringRecord(), 0);
        ExpectFilled(target, "src");
        Fill(source, "later");
        ExpectFilled(target, "src");
        EXPECT_EQ(m_index.GetCount(), 1) << "assignment does not touch the index";
        // The target was built with &m_index, but assignment detaches it, so a later rename has no
        // index entry to move.
        EXPECT_EQ(Access::RecordIdMap(target), nullptr);
    }
}

// A copy is in no database: renaming it must leave the original's index
// entry where it is, so the original is still found and its id stays taken.
TEST(RecordCopyInDatabase, RenamingACopyLeavesTheOriginalIndexed)
{
    const struct {
        const char* pszHow;
        bool bAssign;
    } cases[] = {{"copy constructor", false}, {"copy assignment", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszHow);
        CKTranDB* pDB = nullptr;
        ASSERT_EQ(AllocCKTranDB(pDB, 1, 0), KRC_OK);
        ASSERT_EQ(pDB->Open(), KRC_OK);
        CKTranRec* pOriginal = nullptr;
        ASSERT_EQ(pDB->AddNew("A", pOriginal), KRC_OK);
        {
            // Both records live in this block so that they are destroyed before the lookups, which
            // then cover their destructors as well as the rename.
            CKTranRec other(nullptr, nullptr);
            CKTranRec copy(*pOriginal);
            // Only the chosen operand of ?: is evaluated, so the assignment runs in the second
            // case alone.
            CKTranRec& renamed = c.bAssign ? (other = *pOriginal) : copy;
            ASSERT_EQ(renamed.SetRecordId("Z"), KRC_OK);
        }
        CKTranRec* pFound = nullptr;
        EXPECT_EQ(pDB->GoToRecord("A", pFound), KRC_OK);
        EXPECT_EQ(pFound, pOriginal);
        EXPECT_EQ(pDB->GoToRecord("Z", pFound), KRC_ERROR);
        CKTranRec* pSecond = nullptr;
        EXPECT_EQ(pDB->AddNew("A", pSecond), KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), KERR_BAD_RECORD_ID);
        EXPECT_EQ(pDB->GetRecordCount(), 1);
        FreeCKTranDB(pDB);
    }
}

TEST_F(RecordCopy, SelfAssignmentChangesNothing)
{
    int nDestroyed = 0;
    CKTranRec rec("SRC", &m_index, m_fields.Ptr());
    Fill(rec, "self");
    rec.SetRecurRecStatus(1);
    FakeRecurring* pObject = new FakeRecurring(&nDestroyed);
    ASSERT_EQ(rec.SetRecurringObject(pObject), 1);
    CKTranRec& alias = rec;
    rec = alias;
    EXPECT_EQ(rec.GetRecurObject(), pObject);
    EXPECT_EQ(nDestroyed, 0);
    rec.SetRecurRecStatus(0);
    ExpectFilled(rec, "self");
    // The destructor deletes the recurring object only while the flag is set; left at 0, pObject
    // would leak.
    rec.SetRecurRecStatus(1);
}

// Every allocation of a copy failing in turn: the copy raises and leaves
// nothing behind, and an assignment that raises leaves its target as it
// was.
TEST_F(RecordCopy, FailedCopyLeaksNothing)
{
    CKTranRec source("SRC", &m_index, m_fields.Ptr());
    Fill(source, "a");
    CKTranRec target("TGT", &m_index, m_fields.Ptr());
    Fill(target, "t");
    int nRaised = 0;
    // Pass nOk lets that many allocations succeed and fails the next: 0 fails the first, 1 the
    // second. Low numbers strike the copy constructor, higher ones the assignment after it.
    for (long nOk = 0;; ++nOk) {
        FaultGuard guard;
        AfxFaultArmOnce(nOk, AFX_FAULT_MEMORY);
        try {
            CKTranRec copy(source);
            target = source;
        } catch (CMemoryException* e) {
            e->Delete();
            ++nRaised;
            const char* pszId = nullptr;
            ASSERT_EQ(target.GetRecordId(pszId), KRC_OK);
            EXPECT_STREQ(pszId, "TGT") << "after " << nOk;
            continue;
        }
        // No hit means the armed fault was never reached, so both copies completed. A hit that
        // raised nothing keeps the loop going.
        if (AfxFaultHits() == 0)
            break;
    }
    EXPECT_GT(nRaised, 10);   // strings, the array and every value
    // The final pass completed the assignment, so "t" has given way to "a".
    ExpectFilled(target, "a");
}

}  // namespace
