// Defining fields: AddField, CopyFieldMap and the insertion they share.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FaultSweep.h"
#include "LogCapture.h"
#include "SchemaTestUtil.h"
#include "kvUtil.h"

namespace {

// AddField and CopyFieldMap share this line. Unlike their other refusals, it does not name the
// method that was called.
constexpr const char kNotOpen[] = "CKTranDB - TranDB is not open\n";

using FieldDefinitionTest = OwnedSchemaTest;

TEST_F(FieldDefinitionTest, FieldsGetSlotsInTheOrderOfDefinition)
{
    // The ids are not in alphabetical order, so slots 0, 1 and 2 cannot be the result of sorting.
    Define({{"c", "Gamma", KFT_STRING, 0, 0}, {"a", "Alpha", KFT_INTEGER, 0, 0}, {"b", "Beta", KFT_DATE, 0, 0}});
    EXPECT_EQ(m_pDB->GetFieldCount(), 3);
    EXPECT_EQ(SlotOf(*m_pDB, "c"), 0);
    EXPECT_EQ(SlotOf(*m_pDB, "a"), 1);
    EXPECT_EQ(SlotOf(*m_pDB, "b"), 2);
}

TEST_F(FieldDefinitionTest, TypeFlagsAndOrderAreStoredUnvalidated)
{
    // The flags word is 32 bits: only the low half of a wider argument counts.
    const unsigned long dwWide = 0x120000003UL;
    // A type given only as a number and an empty id are both accepted. Among ids, null is the one
    // that is refused, which NullIdAndNullSourceAreRefused shows.
    Define({{"odd", "Odd", static_cast<KFIELDTYPE>(42), dwWide, 0xFFFF}, {"", "Empty id", KFT_INTEGER, 0, 0}});
    KFIELDTYPE eType = KFT_INTEGER;
    unsigned long dwFlags = 0;
    unsigned short wOrder = 0;
    ASSERT_EQ(m_pDB->GetFieldType("odd", eType), KRC_OK);
    ASSERT_EQ(m_pDB->GetFieldFlags("odd", dwFlags), KRC_OK);
    ASSERT_EQ(m_pDB->GetDisplayOrder("odd", wOrder), KRC_OK);
    EXPECT_EQ(eType, 42);
    // 0x120000003 without its bit 32 is 0x20000003.
    EXPECT_EQ(dwFlags, 0x20000003UL);
    EXPECT_EQ(wOrder, 0xFFFF);
    // The same definition given again with the wide argument is no conflict.
    EXPECT_EQ(m_pDB->AddField("odd", "odd", static_cast<KFIELDTYPE>(42), dwWide, 0xFFFF), KRC_OK);
    // The repeat added nothing. Its flags matched once cut to 32 bits, and "odd" matched the
    // stored "Odd" because names are compared without regard to letter case.
    EXPECT_EQ(m_pDB->GetFieldCount(), 2);
}

TEST_F(FieldDefinitionTest, IdsDifferingInCaseAreTwoFields)
{
    // Ids are compared exactly, unlike names. The two fields also share one name, so a name need
    // not be unique in a schema.
    Define({{"id", "Name", KFT_STRING, 0, 0}, {"ID", "Name", KFT_INTEGER, 0, 0}});
    EXPECT_EQ(m_pDB->GetFieldCount(), 2);
}

TEST_F(FieldDefinitionTest, SameDefinitionInOtherLetterCaseKeepsTheFirstName)
{
    Define({{"id", "Full Name", KFT_STRING, 0x20000001, 7}});
    LogCapture log;
    SetLastKestError(0);
    EXPECT_EQ(m_pDB->AddField("id", "FULL name", KFT_STRING, 0x20000001, 7), KRC_OK);
    // An accepted repeat is silent: it writes no line and leaves the last error at the 0 set
    // above.
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(GetLastKestError(), 0u);
    EXPECT_EQ(m_pDB->GetFieldCount(), 1);
    const char* pszName = nullptr;
    ASSERT_EQ(m_pDB->GetFieldName("id", pszName), KRC_OK);
    EXPECT_STREQ(pszName, "Full Name");
}

// Stored: "f", "Name", String, 0x2000000A, order 3 (unless the row says the
// stored name is missing).
struct ConflictCase {
    const char* pszWhat;
    const char* pszStoredName;
    KFIELDTYPE eType;
    unsigned long dwFlags;
    unsigned short wOrder;
    const char* pszName;
    // The stored definition and the refused one, as logged in this order after the line that names
    // the id.
    const char* pszOldLine;
    const char* pszNewLine;
};

// Each row departs from the stored definition in one attribute, except the last: there everything
// is equal, but two missing names do not count as the same name, so even an identical repeat is a
// conflict. In the lines the type is a plain number, 4 for KFT_STRING and 1 for KFT_INTEGER, and
// the flags are hex without leading zeros, so 0x0000000A appears as 0xA.
const ConflictCase kConflicts[] = {
    {"type", "Name", KFT_INTEGER, 0x2000000A, 3, "Name",
     "CKTranRec::AddFieldTemplate : Old field values - Field type : 4 ,  Field flags : 0x2000000A , Display Order : 3 , Field Name : Name\n",
     "CKTranRec::AddFieldTemplate : New field values - Field type : 1 ,  Field flags : 0x2000000A , Display Order : 3 , Field Name : Name\n"},
    {"flags", "Name", KFT_STRING, 0x0000000A, 3, "Name",
     "CKTranRec::AddFieldTemplate : Old field values - Field type : 4 ,  Field flags : 0x2000000A , Display Order : 3 , Field Name : Name\n",
     "CKTranRec::AddFieldTemplate : New field values - Field type : 4 ,  Field flags : 0xA , Display Order : 3 , Field Name : Name\n"},
    {"display order", "Name", KFT_STRING, 0x2000000A, 65535, "Name",
     "CKTranRec::AddFieldTemplate : Old field values - Field type : 4 ,  Field flags : 0x2000000A , Display Order : 3 , Field Name : Name\n",
     "CKTranRec::AddFieldTemplate : New field values - Field type : 4 ,  Field flags : 0x2000000A , Display Order : 65535 , Field Name : Name\n"},
    {"name", "Name", KFT_STRING, 0x2000000A, 3, "Names",
     "CKTranRec::AddFieldTemplate : Old field values - Field type : 4 ,  Field flags : 0x2000000A , Display Order : 3 , Field Name : Name\n",
     "CKTranRec::AddFieldTemplate : New field values - Field type : 4 ,  Field flags : 0x2000000A , Display Order : 3 , Field Name : Names\n"},
    {"given name missing", "Name", KFT_STRING, 0x2000000A, 3, nullptr,
     "CKTranRec::AddFieldTemplate : Old field values - Field type : 4 ,  Field flags : 0x2000000A , Display Order : 3 , Field Name : Name\n",
     "CKTranRec::AddFieldTemplate : New field values - Field type : 4 ,  Field flags : 0x2000000A , Display Order : 3 , Field Name : (null)\n"},
    {"both names missing", nullptr, KFT_STRING, 0x2000000A, 3, nullptr,
     "CKTranRec::AddFieldTemplate : Old field values - Field type : 4 ,  Field flags : 0x2000000A , Display Order : 3 , Field Name : (null)\n",
     "CKTranRec::AddFieldTemplate : New field values - Field type : 4 ,  Field flags : 0x2000000A , Display Order : 3 , Field Name : (null)\n"},
};

TEST_F(FieldDefinitionTest, ConflictingDefinitionIsRefusedWithThreeLines)
{
    for (const ConflictCase& c : kConflicts) {
        SCOPED_TRACE(c.pszWhat);
        // Every row gets a database of its own, because the rows differ in the name that is stored
        // first.
        CKTranDB* pDB = nullptr;
        ASSERT_EQ(AllocCKTranDB(pDB, 0, 0), KRC_OK);
        pDB->Open();
        ASSERT_EQ(pDB->AddField("f", c.pszStoredName, KFT_STRING, 0x2000000A, 3), KRC_OK);
        // A picture of the schema before the refused call; comparing walks shows a changed field
        // as well as an added one.
        const std::vector<WalkedField> before = WalkSchema(*pDB);
        {
            LogCapture log;
            EXPECT_EQ(pDB->AddField("f", c.pszName, c.eType, c.dwFlags, c.wOrder), KRC_ERROR);
            EXPECT_EQ(GetLastKestError(), KERR_FIELD_EXISTS);
            const std::vector<std::string> expected = {
                "CKTranRec::AddFieldTemplate : Field with Id 'f' exist already\n", c.pszOldLine, c.pszNewLine};
            EXPECT_EQ(log.Texts(1), expected);
        }
        EXPECT_EQ(WalkSchema(*pDB), before);
        const char* pszName = nullptr;
        ASSERT_EQ(pDB->GetFieldName("f", pszName), KRC_OK);
        // A name that was missing when stored must still be null, not an empty string.
        EXPECT_EQ(pszName == nullptr, c.pszStoredName == nullptr);
        FreeCKTranDB(pDB);
    }
}

TEST_F(FieldDefinitionTest, ConflictLinesWriteIdsAndNamesAsTheyAre)
{
    // Both texts contain percent signs. If an id or name were used as the format itself instead of
    // as an argument, "%s" would ask for an argument that was never passed and "%%" would shrink
    // to "%".
    Define({{"a%sb", "50%", KFT_STRING, 0, 0}});
    LogCapture log;
    // Flags and name both differ from the stored field, yet the conflict is still reported once,
    // with three lines.
    EXPECT_EQ(m_pDB->AddField("a%sb", "%d%%", KFT_STRING, 1, 0), KRC_ERROR);
    const std::vector<std::string> lines = log.Texts(1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "CKTranRec::AddFieldTemplate : Field with Id 'a%sb' exist already\n");
    EXPECT_NE(lines[1].find("Field Name : 50%\n"), std::string::npos);
    EXPECT_NE(lines[2].find("Field Name : %d%%\n"), std::string::npos);
}

// The states in which the schema may not change, and the one failure each
// gives: the checks run in a fixed order.
struct RefusalCase {
    const char* pszWhat;
    // True for a database made over the map of the fixture's database, false for one that owns its
    // map.
    bool bShared;
    bool bOpen;
    bool bHoldsRecord;
    // Code and lines of the first check that fails; later reasons for refusal stay unreported.
    unsigned nCode;
    const char* pszAddField;
    const char* pszCopyFieldMap;
};

// Rows with several reasons pin down the order: sharing is checked first, then being closed, then
// holding a record. The first row would fail all three checks and gives only KERR_NOT_SUPPORTED;
// the third would fail two and gives KERR_DB_NOT_OPEN.
const RefusalCase kRefusals[] = {
    {"shared, closed, holding a record", true, false, true, KERR_NOT_SUPPORTED,
     "CKTranDB::AddField : Requested operation not supported\n",
     "CKTranDB::CopyFieldMap : Requested operation not supported\n"},
    {"shared, open, empty", true, true, false, KERR_NOT_SUPPORTED,
     "CKTranDB::AddField : Requested operation not supported\n",
     "CKTranDB::CopyFieldMap : Requested operation not supported\n"},
    {"owned, closed, holding a record", false, false, true, KERR_DB_NOT_OPEN, kNotOpen, kNotOpen},
    {"owned, open, holding a record", false, true, true, KERR_DB_NOT_EMPTY,
     "CKTranDB::AddField : Database should be empty to add a field\n",
     "CKTranDB::CopyFieldMap : Database should be empty to copy a field map\n"},
};

TEST_F(FieldDefinitionTest, SchemaChangesAreRefusedInTheOrderOfTheChecks)
{
    // The shared databases below work on the map that holds this field, so the count of 1 at the
    // end shows that no refused call reached the owner through them.
    Define({{"owner", "Owner", KFT_INTEGER, 0, 0}});
    CKTranDB* pSource = nullptr;
    ASSERT_EQ(AllocCKTranDB(pSource, 0, 0), KRC_OK);
    pSource->Open();
    // The source holds a field that the targets lack, so a copy that slipped past the checks would
    // change their field count.
    ASSERT_EQ(pSource->AddField("new", "New", KFT_STRING, 0, 0), KRC_OK);

    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.pszWhat);
        CKTranDB* pDB = nullptr;
        if (c.bShared)
            ASSERT_EQ(AllocCKTranDB(pDB, 0, DB::FieldMap(*m_pDB), 0), KRC_OK);
        else
            ASSERT_EQ(AllocCKTranDB(pDB, 0, 0), KRC_OK);
        if (c.bOpen)
            pDB->Open();
        if (c.bHoldsRecord)
            HoldRecord(*pDB);
        const int nFieldsBefore = pDB->GetFieldCount();

        // A null id or map is looked at only after the state checks.
        for (const char* pszId : {"new", static_cast<const char*>(nullptr)}) {
            LogCapture log;
            EXPECT_EQ(pDB->AddField(pszId, "New", KFT_STRING, 0, 0), KRC_ERROR);
            EXPECT_EQ(GetLastKestError(), c.nCode);
            EXPECT_EQ(log.Texts(1), std::vector<std::string>{c.pszAddField});
        }
        // The casts give both elements the same type, without which the compiler could not deduce
        // the type of the list.
        for (const CMapStringToPtr* pMap : {static_cast<const CMapStringToPtr*>(DB::FieldMap(*pSource)),
                                            static_cast<const CMapStringToPtr*>(nullptr)}) {
            LogCapture log;
            EXPECT_EQ(pDB->CopyFieldMap(pMap), KRC_ERROR);
            EXPECT_EQ(GetLastKestError(), c.nCode);
            EXPECT_EQ(log.Texts(1), std::vector<std::string>{c.pszCopyFieldMap});
        }
        EXPECT_EQ(pDB->GetFieldCount(), nFieldsBefore);
        // Freed within the pass, so a database that shares the fixture's map is gone before the
        // fixture tears down the map's owner.
        FreeCKTranDB(pDB);
    }
    EXPECT_EQ(m_pDB->GetFieldCount(), 1);
    FreeCKTranDB(pSource);
}

TEST_F(FieldDefinitionTest, NullIdAndNullSourceAreRefused)
{
    LogCapture log;
    // The database is open, empty and owns its map, so the state checks pass and the argument
    // itself is examined. A null id counts as a field not found, while a null map has a code of
    // its own, KERR_BAD_POINTER.
    EXPECT_EQ(m_pDB->AddField(nullptr, "Name", KFT_STRING, 0, 0), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_FIELD_NOT_FOUND);
    EXPECT_EQ(m_pDB->CopyFieldMap(nullptr), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_BAD_POINTER);
    const std::vector<std::string> expected = {"CKTranDB::AddField : Invalid field Id\n",
                                               "CKTranDB::CopyFieldMap : Invalid field template map\n"};
    EXPECT_EQ(log.Texts(1), expected);
    EXPECT_EQ(m_pDB->GetFieldCount(), 0);
}

struct InsertFaultCase {
    AFX_FAULT eKind;
    // Each outcome is the result code, the last error and the messages logged. An empty message
    // list means that the failure left only its code.
    std::vector<FaultOutcome> expected;
};

TEST(FieldInsertionFaults, FailedInsertionLeavesTheMapAsItWas)
{
    // The rows follow the work of one insertion: copy the name, allocate the template, enter it in
    // the map. For low memory each stage can be told by its message or by the lack of one. For the
    // other kind the last two stages look alike, so two rows cover three stages.
    const InsertFaultCase kinds[] = {
        {AFX_FAULT_MEMORY,
         {{KRC_ERROR, KERR_LOW_MEMORY, {}},   // the name copy: the library reports it
          {KRC_ERROR, KERR_LOW_MEMORY, {"AllocFieldTemplate : Low memory. Unable to allocate required memory\n"}},
          {KRC_ERROR, KERR_LOW_MEMORY,
           {"AllocFieldTemplate : Low memory. Unable to add a field template to the map IN file\n"}}}},
        {AFX_FAULT_OTHER,
         {{KRC_ERROR, KERR_UNKNOWN, {}}, {KRC_ERROR, KERR_UNKNOWN, {"AllocFieldTemplate : Unknown error\n"}}}},
    };
    for (const InsertFaultCase& k : kinds) {
        SCOPED_TRACE(k.eKind);
        CKTranDB* pDB = nullptr;
        ASSERT_EQ(AllocCKTranDB(pDB, 0, 0), KRC_OK);
        pDB->Open();
        // One field is present from the start, so the snapshot can also show damage to what was
        // already in the map.
        ASSERT_EQ(pDB->AddField("first", "First", KFT_INTEGER, 1, 1), KRC_OK);
        const std::vector<WalkedField> before = WalkSchema(*pDB);

        const std::vector<FaultOutcome> seen = SweepAllocFaults(
            k.eKind, [&] { return pDB->AddField("second", "Second", KFT_STRING, 2, 2); },
            [&](const FaultOutcome&, bool bHit) {
                // A run that met no fault has added the field, so only the faulted runs can be
                // held against the snapshot.
                if (bHit) {
                    EXPECT_EQ(WalkSchema(*pDB), before);
                }
            });
        ExpectOutcomes(seen, k.expected);
        // For a fault other than memory the template and the insertion fail
        // with the same text; both must have been reached.
        if (k.eKind == AFX_FAULT_OTHER) {
            EXPECT_GE(std::count(seen.begin(), seen.end(), k.expected[1]), 2);
        }
        EXPECT_EQ(pDB->GetFieldCount(), 2);
        // A slot is the number of fields present at insertion, here 1. The failed attempts before
        // the success used up none.
        EXPECT_EQ(SlotOf(*pDB, "second"), 1);
        FreeCKTranDB(pDB);
    }
}

// ---------------------------------------------------------------------------

class CopyFieldMapTest : public OwnedSchemaTest {
protected:
    void SetUp() override
    {
        // The base prepares m_pDB, which is the target of the copies. The source is a second
        // database with its own map, opened because AddField refuses a closed one.
        OwnedSchemaTest::SetUp();
        ASSERT_EQ(AllocCKTranDB(m_pSource, 0, 0), KRC_OK);
        m_pSource->Open();
    }
    void TearDown() override
    {
        FreeCKTranDB(m_pSource);
        OwnedSchemaTest::TearDown();
    }
    void DefineSource(std::initializer_list<FieldDef> defs)
    {
        // A failed ASSERT leaves only this method, not the test that called it, so the test would
        // go on with a partly defined source.
        for (const FieldDef& d : defs)
            ASSERT_EQ(m_pSource->AddField(d.pszId, d.pszName, d.eType, d.dwFlags, d.wOrder), KRC_OK);
    }
    const CMapStringToPtr* SourceMap() { return DB::FieldMap(*m_pSource); }

    CKTranDB* m_pSource = nullptr;
};

TEST_F(CopyFieldMapTest, CopyGivesAMapThatEnumeratesLikeItsSource)
{
    // The ids are unsorted, and one name is null, so the comparison covers the order of the fields
    // as well as their contents.
    DefineSource({{"z", "Zed", KFT_STRING, 0x20000004, 9}, {"a", nullptr, KFT_DATE, 0x08000002, 1},
                  {"m", "Em", KFT_BINARY, 0, 0}});
    ASSERT_EQ(m_pDB->CopyFieldMap(SourceMap()), KRC_OK);
    EXPECT_EQ(WalkSchema(*m_pDB), WalkSchema(*m_pSource));
    // The preset text proves that the query wrote the null: a missing name is copied as missing,
    // not as an empty string.
    const char* pszName = "unchanged";
    ASSERT_EQ(m_pDB->GetFieldName("a", pszName), KRC_OK);
    EXPECT_EQ(pszName, nullptr);
    // The copy holds names of its own.
    const char* pszSourceName = nullptr;
    m_pDB->GetFieldName("z", pszName);
    m_pSource->GetFieldName("z", pszSourceName);
    // Compares addresses, not text. With a shared pointer, freeing one database would leave the
    // other with a dangling name.
    EXPECT_NE(pszName, pszSourceName);
}

TEST_F(CopyFieldMapTest, EmptySourceChangesNothing)
{
    Define({{"own", "Own", KFT_INTEGER, 0, 0}});
    // Copying adds to the target and does not replace it, so an empty source succeeds and leaves
    // the target's own field in place.
    EXPECT_EQ(m_pDB->CopyFieldMap(SourceMap()), KRC_OK);
    EXPECT_EQ(m_pDB->GetFieldCount(), 1);
}

TEST_F(CopyFieldMapTest, CopyIntoItselfAcceptsEveryNamedField)
{
    Define({{"a", "A", KFT_STRING, 1, 1}, {"b", "B", KFT_INTEGER, 2, 2}});
    const std::vector<WalkedField> before = WalkSchema(*m_pDB);
    LogCapture log;
    // Each field meets its own definition and passes as an equal repeat. Nothing is therefore
    // inserted into the map while it is being walked.
    EXPECT_EQ(m_pDB->CopyFieldMap(DB::FieldMap(*m_pDB)), KRC_OK);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(WalkSchema(*m_pDB), before);
}

TEST_F(CopyFieldMapTest, CopyIntoItselfStopsAtAFieldWithoutName)
{
    Define({{"a", "A", KFT_STRING, 1, 1}, {"nameless", nullptr, KFT_INTEGER, 2, 2}});
    // "a" passes as a repeat, then "nameless" is compared with itself. Two missing names do not
    // count as equal, as in the last row of kConflicts, so the copy fails although nothing
    // differs.
    EXPECT_EQ(m_pDB->CopyFieldMap(DB::FieldMap(*m_pDB)), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_FIELD_EXISTS);
    EXPECT_EQ(m_pDB->GetFieldCount(), 2);
}

// A merge: fields before the conflict are added and kept, the conflicting
// one stays as it was, the ones after it are not copied.
TEST_F(CopyFieldMapTest, ConflictStopsTheCopyKeepingWhatWasAdded)
{
    Define({{"keep", "Keep", KFT_INTEGER, 0, 0}, {"clash", "Clash", KFT_INTEGER, 0, 0}});
    // In walk order: "new" is added, "keep" matches "KEEP" and is accepted, "clash" is a string
    // here but an integer in the target and stops the copy, and "after" is not reached.
    DefineSource({{"new", "New", KFT_STRING, 0, 0}, {"keep", "KEEP", KFT_INTEGER, 0, 0},
                  {"clash", "Clash", KFT_STRING, 0, 0}, {"after", "After", KFT_STRING, 0, 0}});
    LogCapture log;
    EXPECT_EQ(m_pDB->CopyFieldMap(SourceMap()), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_FIELD_EXISTS);
    // Three lines for one conflict; the accepted repeat of "keep" logged nothing.
    ASSERT_EQ(log.Texts(1).size(), 3u);
    EXPECT_EQ(log.Texts(1)[0], "CKTranRec::AddFieldTemplate : Field with Id 'clash' exist already\n");

    std::vector<std::string> ids;
    for (const WalkedField& f : WalkSchema(*m_pDB))
        ids.push_back(f.strId);
    // The target's own fields keep their places and "new" follows them. It had slot 0 in the
    // source, but two fields were here before it, so its slot becomes 2.
    EXPECT_EQ(ids, (std::vector<std::string>{"keep", "clash", "new"}));
    // Slots follow this map's count, not the source's slots.
    EXPECT_EQ(SlotOf(*m_pDB, "new"), 2);
    // The preset is neither the stored type nor the refused one, so the value checked below must
    // come from the map.
    KFIELDTYPE eType = KFT_BOOLEAN;
    ASSERT_EQ(m_pDB->GetFieldType("clash", eType), KRC_OK);
    EXPECT_EQ(eType, KFT_INTEGER);
}

}  // namespace
