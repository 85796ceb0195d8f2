// The text of a field value in its long and short forms.
#include <functional>

#include "RecordFixture.h"

using Access = CKTranRecTestAccess;

namespace {

// One moment serves the date, time and date-time cases. Its seconds are not zero, so the long form
// "13:05:09" and the short form "13:05" can be told apart, and day 22 cannot be mistaken for a
// month.
const double kMoment = COleDateTime(2026, 12, 22, 13, 5, 9).m_dt;

// Builds a date whose number is an ordinary one and whose status alone marks it invalid, so a
// result of no date can come only from the status. An ASSERT in here leaves just this helper, and
// the calling test runs on.
void SetNoDate(CKTranRec& rec, const char* pszFieldId, KFIELDTYPE eType)
{
    COleDateTime none(kMoment);
    none.SetStatus(COleDateTime::invalid);
    ASSERT_EQ(rec.SetField(pszFieldId, none, eType), KRC_OK);
}

// Puts a value straight into a slot, for values no setter writes.
void PutCell(CKTranRec& rec, int nSlot, std::int32_t nWord)
{
    tagKFIELD* pCell = nullptr;
    // Allocating first means that a failure returns with the slot unchanged. The old cell is
    // released before SetAt because the slot holds the pointer to it, and the record owns the new
    // cell afterwards.
    ASSERT_EQ(AllocKField(pCell, static_cast<int>(nWord)), KRC_OK);
    tagKFIELD* pOld = static_cast<tagKFIELD*>(Access::Values(rec)->GetAt(nSlot));
    FreeKField(pOld, KFT_INTEGER);
    Access::Values(rec)->SetAt(nSlot, pCell);
}

struct Rendering {
    KRETURNCODE rc;
    const char* pszText;
};

struct Case {
    const char* pszName;
    const char* pszFieldId;
    std::function<void(CKTranRec&)> fnSet;   // empty: the slot stays empty
    Rendering longForm;
    Rendering shortForm;
    unsigned nCode;   // left by a conversion that fails
};

class FieldText : public ::testing::Test {
protected:
    void SetUp() override { AddStandardFields(m_fields); }
    FieldMap m_fields;
};

TEST_F(FieldText, RenderingTable)
{
    const Rendering kNoDate{KRC_OK, "KEST NO DATE"};
    const Rendering kEmpty{KRC_OK, ""};
    // The span of 1 day, 2 hours, 3 minutes and 4 seconds shows the packing: the day is unpadded
    // and the other parts take two digits, giving "1020304", and the short form drops the seconds
    // to give "10203". The word 0x100 has a zero low byte, so reading one byte would give FALSE.
    // The string holds "%" and "%s" to show that a value is not used as a format.
    const Case cases[] = {
        {"integer", "int", [](CKTranRec& r) { ASSERT_EQ(r.SetField("int", -42), KRC_OK); }, {KRC_OK, "-42"},
         {KRC_OK, "-42"}, 0},
        {"double", "flt", [](CKTranRec& r) { ASSERT_EQ(r.SetField("flt", 0.1), KRC_OK); }, {KRC_OK, "0.1"},
         {KRC_OK, "0.1"}, 0},
        {"true", "bool", [](CKTranRec& r) { ASSERT_EQ(r.SetField("bool", static_cast<unsigned char>(1)), KRC_OK); },
         {KRC_OK, "TRUE"}, {KRC_OK, "TRUE"}, 0},
        {"false", "bool", [](CKTranRec& r) { ASSERT_EQ(r.SetField("bool", static_cast<unsigned char>(0)), KRC_OK); },
         {KRC_OK, "FALSE"}, {KRC_OK, "FALSE"}, 0},
        // Rendering reads the whole word, not just its first byte.
        {"boolean word", "bool", [](CKTranRec& r) { PutCell(r, 2, 0x100); }, {KRC_OK, "TRUE"}, {KRC_OK, "TRUE"}, 0},
        {"string", "str", [](CKTranRec& r) { ASSERT_EQ(r.SetField("str", "50% off %s"), KRC_OK); },
         {KRC_OK, "50% off %s"}, {KRC_OK, "50% off %s"}, 0},
        {"date", "date", [](CKTranRec& r) { ASSERT_EQ(r.SetField("date", COleDateTime(kMoment), KFT_DATE), KRC_OK); },
         {KRC_OK, "2026-12-22"}, {KRC_OK, "2026-12-22"}, 0},
        {"time", "time", [](CKTranRec& r) { ASSERT_EQ(r.SetField("time", COleDateTime(kMoment), KFT_TIME), KRC_OK); },
         {KRC_OK, "13:05:09"}, {KRC_OK, "13:05"}, 0},
        {"date-time", "dtm",
         [](CKTranRec& r) { ASSERT_EQ(r.SetField("dtm", COleDateTime(kMoment), KFT_DATETIME), KRC_OK); },
         {KRC_OK, "2026-12-22 13:05:09"}, {KRC_OK, "2026-12-22 13:05"}, 0},
        {"span", "span", [](CKTranRec& r) { ASSERT_EQ(r.SetField("span", COleDateTimeSpan(1, 2, 3, 4)), KRC_OK); },
         {KRC_OK, "1020304"}, {KRC_OK, "10203"}, 0},
        {"binary", "bin", [](CKTranRec& r) { ASSERT_EQ(r.SetField("bin", Block("x").Get()), KRC_OK); },
         {KRC_OK, "Binary data"}, kEmpty, 0},
        {"invalid type", "odd", [](CKTranRec& r) { PutCell(r, 9, 5); }, kEmpty, kEmpty, 0},
        {"no date", "date", [](CKTranRec& r) { SetNoDate(r, "date", KFT_DATE); }, kNoDate, kEmpty, 0},
        {"no time", "time", [](CKTranRec& r) { SetNoDate(r, "time", KFT_TIME); }, kNoDate, kEmpty, 0},
        {"no date-time", "dtm", [](CKTranRec& r) { SetNoDate(r, "dtm", KFT_DATETIME); }, kNoDate, kEmpty, 0},
        {"no span",
         "span",
         [](CKTranRec& r) {
             COleDateTimeSpan none(1.0);
             // As in SetNoDate, the span keeps a usable number, one day, and only its status says
             // that there is none.
             none.SetStatus(COleDateTimeSpan::invalid);
             ASSERT_EQ(r.SetField("span", none), KRC_OK);
         },
         kNoDate, kEmpty, 0},
        // A date the library cannot show: its refusal is passed on.
        {"out of calendar", "date",
         [](CKTranRec& r) { ASSERT_EQ(r.SetField("date", COleDateTime(1e9), KFT_DATE), KRC_OK); }, {KRC_ERROR, ""},
         {KRC_ERROR, ""}, KERR_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case gets a new record, since several cases write the same field and PutCell
        // expects to fill a slot no other case has touched.
        CKTranRec rec(nullptr, m_fields.Ptr());
        c.fnSet(rec);
        // Both forms are read from the same record, so the long rendering must not alter the value
        // that the short one then reads.
        for (int bShort : {0, 1}) {
            const Rendering& want = bShort ? c.shortForm : c.longForm;
            LogCapture log;
            // Clearing the code lets an expected 0 prove that a successful rendering leaves the
            // last error alone.
            SetLastKestError(0);
            // The old text must be gone even when the expected text is empty or the call fails.
            CString strText("stale");
            EXPECT_EQ(rec.GetStrData(c.pszFieldId, strText, bShort), want.rc) << "short " << bShort;
            EXPECT_EQ(strText, want.pszText) << "short " << bShort;
            EXPECT_EQ(GetLastKestError(), c.nCode);
            // This holds for the failing case too: "out of calendar" sets KERR_UNKNOWN but writes
            // no log entry.
            EXPECT_TRUE(log.Entries().empty());
        }
    }
}

// A field without a value renders as no text, whatever its type.
TEST_F(FieldText, EmptySlotsRenderEmpty)
{
    CKTranRec rec(nullptr, m_fields.Ptr());
    // The list includes the field with the unrecognised type, so an empty slot must give KRC_OK
    // and no text for that one as well.
    for (const StandardField& f : StandardFields()) {
        for (int bShort : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << f.pszId << " short " << bShort);
            CString strText("stale");
            EXPECT_EQ(rec.GetStrData(f.pszId, strText, bShort), KRC_OK);
            EXPECT_EQ(strText, "");
        }
    }
}

TEST_F(FieldText, UnknownFieldAndMissingSlot)
{
    // The field is known to the schema but points at slot 99, which the record does not have.
    // Looking up its name therefore succeeds and fetching its value fails.
    m_fields.AddAt("late", KFT_INTEGER, 99);
    CKTranRec rec(nullptr, m_fields.Ptr());
    // This record has a schema but no value array at all. The test owns it and deletes it at the
    // end.
    CKTranRec* pNoValues = NewRecordWithoutValues(nullptr, nullptr, m_fields.Ptr());
    struct Probe {
        CKTranRec* pRec;
        const char* pszFieldId;
        const char* pszLog;
        unsigned nCode;
    };
    // An unknown or null id only sets the error code, while a known field without a slot is also
    // logged. The log text names GetField although the test calls GetStrData, because the failure
    // is reported at the lookup.
    const Probe probes[] = {
        {&rec, "nope", "", KERR_FIELD_NOT_FOUND},
        {&rec, nullptr, "", KERR_FIELD_NOT_FOUND},
        {&rec, "late", "CKTranRec::GetField : Database is corrupt\n", KERR_DB_CORRUPT},
        {pNoValues, "int", "CKTranRec::GetField : Database is corrupt\n", KERR_DB_CORRUPT},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.pszFieldId != nullptr ? p.pszFieldId : "(null id)");
        LogCapture log;
        SetLastKestError(0);
        CString strText("stale");
        EXPECT_EQ(p.pRec->GetStrData(p.pszFieldId, strText, 0), KRC_ERROR);
        // A failed call also empties the caller's string, so old text cannot be taken for a value.
        EXPECT_EQ(strText, "");
        EXPECT_EQ(log.Joined(1), p.pszLog);
        EXPECT_EQ(GetLastKestError(), p.nCode);
    }
    // The loop uses EXPECT and not ASSERT, so a failed check still reaches this delete.
    delete pNoValues;
}

TEST_F(FieldText, TypeNames)
{
    CKTranRec rec(nullptr, m_fields.Ptr());
    // The position in the array is the numeric value of the type: 1 is "Integer" and 9 is
    // "Binary". Renumbering the types breaks this table. 0 and 10 lie just outside the range on
    // either side and both give "Invalid".
    const char* apszNames[] = {"Invalid", "Integer", "Floating point", "Boolean", "String", "Date",
                               "Time", "Date/Time", "TimeSpan", "Binary", "Invalid"};
    for (int t = 0; t <= 10; ++t) {
        EXPECT_EQ(Access::GetStrFieldType(rec, static_cast<KFIELDTYPE>(t)), apszNames[t]) << t;
    }
}

}  // namespace
