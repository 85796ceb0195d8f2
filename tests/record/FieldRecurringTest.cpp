// A recurring record hands every field access to its recurring object: what
// the object is given, and what comes back.
#include <functional>

#include "FakeRecurring.h"
#include "FieldAccessors.h"
#include "RecordFixture.h"

namespace {

// Runs a recurring record against a fake object that records each call and returns a prepared code
// and answer. A test attaches an object, sets its result, makes one or more accesses on the record
// and then reads back what the object was given. The same accesses are repeated with several
// return codes, because the record must pass the object's code on unchanged. Without an object, or
// when a temporary copy cannot be made, the access fails before the object is involved.
class FieldRecurring : public ::testing::Test {
protected:
    void SetUp() override { m_rec.SetRecurRecStatus(1); }

    // Gives the record a new object and returns it (the record owns it).
    FakeRecurring& Attach()
    {
        // The next Attach replaces this object, so the returned reference should not be used past
        // that call. A new object also starts with an empty call list, which the counts in the
        // tests rely on.
        FakeRecurring* pObject = new FakeRecurring;
        EXPECT_EQ(m_rec.SetRecurringObject(pObject), 1);
        return *pObject;
    }

    // Must stay ahead of m_rec: members are built in order of declaration, and m_rec takes the
    // map's pointer when it is built. Destruction runs the other way, so the map also outlives the
    // record.
    StandardFieldMap m_fields;
    CKTranRec m_rec{"R1", nullptr, m_fields.Ptr()};
};

TEST_F(FieldRecurring, WithoutObjectEveryAccessFails)
{
    for (const FieldAccess::Accessor& a : FieldAccess::All()) {
        // Field, then an id that is not a field: the recurring test comes
        // before the lookup.
        for (const char* pszFieldId : {"int", "nope"}) {
            SCOPED_TRACE(::testing::Message() << a.pszName << " on " << pszFieldId);
            LogCapture log;
            SetLastKestError(0);
            // KFT_DATE does not fit the integer field, yet the missing object is what gets
            // reported, also by the setters that use this argument. The recurring test therefore
            // comes before the type test as well.
            EXPECT_EQ(a.pfnRun(m_rec, pszFieldId, KFT_DATE), KRC_ERROR);
            EXPECT_EQ(log.Joined(1), "CKTranRec::GetStrData : Invalid Recurring record\n");
            EXPECT_EQ(GetLastKestError(), KERR_BAD_RECURRING);
        }
    }
}

TEST_F(FieldRecurring, SettersPassTheirCell)
{
    // Both values carry a status other than valid, while their numbers, 45000.5 and 2.25, remain
    // readable. The object must receive these numbers.
    COleDateTime badDate(45000.5);
    badDate.SetStatus(COleDateTime::invalid);
    COleDateTimeSpan badSpan(2.25);
    badSpan.SetStatus(COleDateTimeSpan::null);
    // fnSet makes one setter call on the record; fnCheck looks at the cell the object recorded for
    // it.
    struct Case {
        const char* pszName;
        std::function<KRETURNCODE(CKTranRec&)> fnSet;
        // An int, so that 42, which is no field type, can be expected here too.
        int nTypePassed;
        std::function<void(const FakeRecurringCall&)> fnCheck;
    };
    // The int case uses "nope", which is not a field: setters on a recurring record pass the id on
    // without a lookup. The boolean 0xFF must arrive as 255 in the whole integer, not as -1.
    const Case cases[] = {
        {"int", [](CKTranRec& r) { return r.SetField("nope", -9); }, KFT_INTEGER,
         [](const FakeRecurringCall& c) { EXPECT_EQ(c.cell.nValue, -9); }},
        {"double", [](CKTranRec& r) { return r.SetField("flt", 2.5); }, KFT_FLOAT,
         [](const FakeRecurringCall& c) { EXPECT_EQ(c.cell.dValue, 2.5); }},
        {"bool is a zero-extended word", [](CKTranRec& r) { return r.SetField("bool", static_cast<unsigned char>(0xFF)); },
         KFT_BOOLEAN, [](const FakeRecurringCall& c) { EXPECT_EQ(c.cell.nValue, 0xFF); }},
        // The date's own number whatever its status, with the caller's type
        // unchecked.
        {"date", [&](CKTranRec& r) { return r.SetField("date", badDate, static_cast<KFIELDTYPE>(42)); }, 42,
         [](const FakeRecurringCall& c) { EXPECT_EQ(c.cell.dtValue, 45000.5); }},
        {"span", [&](CKTranRec& r) { return r.SetField("span", badSpan); }, KFT_TIMESPAN,
         [](const FakeRecurringCall& c) { EXPECT_EQ(c.cell.dtValue, 2.25); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        for (KRETURNCODE rcObject : {KRC_OK, KRC_NODATA, KRC_ERROR, KRC_EOF}) {
            // A fresh object for each code, so the count of one call below covers this access
            // alone.
            FakeRecurring& object = Attach();
            object.SetResult(FakeRecurringCall::kSetField, rcObject);
            LogCapture log;
            EXPECT_EQ(c.fnSet(m_rec), rcObject);
            // A failure reported by the object is returned without a log entry from the record.
            EXPECT_TRUE(log.Entries().empty());
            // Has to hold before LastCall is read.
            ASSERT_EQ(object.Calls().size(), 1u);
            const FakeRecurringCall& call = object.LastCall();
            EXPECT_EQ(call.eOp, FakeRecurringCall::kSetField);
            EXPECT_EQ(call.eType, c.nTypePassed);
            EXPECT_FALSE(call.bCellNull);
            c.fnCheck(call);
        }
    }
}

// Strings and blocks go as temporary copies, released after the call
// whatever it returned (the sanitizer run shows none is left behind).
TEST_F(FieldRecurring, StringsAndBlocksGoAsTemporaryCopies)
{
    // The percent sign would come out changed if the text were ever used as a format string.
    const char* pszText = "100% text";
    Block block("raw");
    for (KRETURNCODE rcObject : {KRC_OK, KRC_ERROR}) {
        FakeRecurring& object = Attach();
        object.SetResult(FakeRecurringCall::kSetField, rcObject);
        EXPECT_EQ(m_rec.SetField("str", pszText), rcObject);
        EXPECT_EQ(m_rec.SetField("bin", block.Get()), rcObject);
        // A null string is still passed to the object, as a cell whose text is null; it is not
        // turned into an empty string.
        EXPECT_EQ(m_rec.SetField("str", static_cast<const char*>(nullptr)), rcObject);
        ASSERT_EQ(object.Calls().size(), 3u);
        const FakeRecurringCall& text = object.Calls()[0];
        EXPECT_EQ(text.eType, KFT_STRING);
        EXPECT_EQ(text.strText, pszText);
        // Only the address is compared, since the temporary copy is gone by now; the content was
        // checked through the text the fake object kept.
        EXPECT_NE(text.pPassedPointer, pszText);
        const FakeRecurringCall& bytes = object.Calls()[1];
        EXPECT_EQ(bytes.eType, KFT_BINARY);
        // Seven bytes: four of length and the three letters of "raw".
        EXPECT_EQ(bytes.block, std::vector<unsigned char>(block.Get(), block.Get() + 7));
        EXPECT_NE(bytes.pPassedPointer, block.Get());
        EXPECT_TRUE(object.Calls()[2].bTextNull);
    }
}

TEST_F(FieldRecurring, FailedTemporaryCopyDoesNotReachTheObject)
{
    FakeRecurring& object = Attach();
    Block block("raw");
    // Declared outside the block so the results can be checked after the guard's scope has closed.
    KRETURNCODE rcString, rcBlock;
    {
        FaultGuard guard;
        // One arming has to fail both copies below, the string's and the block's.
        AfxFaultArm(0, AFX_FAULT_MEMORY);
        SetLastKestError(0);
        rcString = m_rec.SetField("str", "abc");
        rcBlock = m_rec.SetField("bin", block.Get());
    }
    EXPECT_EQ(rcString, KRC_ERROR);
    EXPECT_EQ(rcBlock, KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_LOW_MEMORY);
    // The copy is made before the object is called, so a failed allocation leaves the object
    // without a half-made cell.
    EXPECT_TRUE(object.Calls().empty());
}

// The generic setter hands over the caller's own type and cell: a string is
// not copied.
TEST_F(FieldRecurring, GenericSetterPassesCallersCell)
{
    FakeRecurring& object = Attach();
    object.SetResult(FakeRecurringCall::kSetField, KRC_NODATA);
    // The cell points at a literal and stays the caller's; the record must neither copy nor
    // release the text.
    tagKFIELD cell;
    cell.pszValue = "as is";
    EXPECT_EQ(m_rec.SetField("nope", KFT_STRING, cell), KRC_NODATA);
    const FakeRecurringCall& call = object.LastCall();
    EXPECT_EQ(call.strFieldId, "nope");
    EXPECT_EQ(call.eType, KFT_STRING);
    EXPECT_EQ(call.pPassedPointer, cell.pszValue);
    cell.nValue = 3;
    // An ordinary record also answers type 10 with KRC_NODATA, so the code alone proves little.
    // The recorded type 10 shows that the call reached the object.
    EXPECT_EQ(m_rec.SetField("int", static_cast<KFIELDTYPE>(10), cell), KRC_NODATA);
    EXPECT_EQ(object.LastCall().eType, 10);
    EXPECT_EQ(object.LastCall().cell.nValue, 3);
}

// Typed getters ask for their own type with a null value pointer, read the
// answer through the pointer and ignore the type that comes back.
TEST_F(FieldRecurring, TypedGettersAskForTheirType)
{
    // Shared by all cases and refilled before each access. The fake object is given its address,
    // so it has to outlive the calls.
    tagKFIELD answer;
    // fnFill puts the value into the answer. fnGetAndCheck starts its variable at some other value
    // and expects the answer after KRC_OK, and its own start value after any other code.
    struct Case {
        const char* pszName;
        KFIELDTYPE eAsked;
        std::function<void(tagKFIELD&)> fnFill;
        std::function<void(CKTranRec&, KRETURNCODE)> fnGetAndCheck;
    };
    // The date getter asks for KFT_DATETIME even on the field "date"; the object has to answer
    // that request with a plain day number.
    const Case cases[] = {
        {"int", KFT_INTEGER, [](tagKFIELD& v) { v.nValue = 41; },
         [](CKTranRec& r, KRETURNCODE rc) {
             int n = -1;
             EXPECT_EQ(r.GetField("nope", n), rc);
             EXPECT_EQ(n, rc == KRC_OK ? 41 : -1);
         }},
        {"double", KFT_FLOAT, [](tagKFIELD& v) { v.dValue = 0.125; },
         [](CKTranRec& r, KRETURNCODE rc) {
             double d = -1;
             EXPECT_EQ(r.GetField("flt", d), rc);
             EXPECT_EQ(d, rc == KRC_OK ? 0.125 : -1);
         }},
        {"bool", KFT_BOOLEAN, [](tagKFIELD& v) { v.nValue = 1; },
         [](CKTranRec& r, KRETURNCODE rc) {
             unsigned char b = 9;
             EXPECT_EQ(r.GetField("bool", b), rc);
             EXPECT_EQ(b, rc == KRC_OK ? 1 : 9);
         }},
        {"date asks date-time", KFT_DATETIME, [](tagKFIELD& v) { v.dtValue = 45000.25; },
         [](CKTranRec& r, KRETURNCODE rc) {
             COleDateTime dt(-1.0);
             EXPECT_EQ(r.GetField("date", dt), rc);
             EXPECT_EQ(dt.m_dt, rc == KRC_OK ? 45000.25 : -1.0);
         }},
        {"span", KFT_TIMESPAN, [](tagKFIELD& v) { v.dtValue = 1.75; },
         [](CKTranRec& r, KRETURNCODE rc) {
             COleDateTimeSpan ts(-1.0);
             EXPECT_EQ(r.GetField("span", ts), rc);
             EXPECT_EQ(ts.m_span, rc == KRC_OK ? 1.75 : -1.0);
         }},
        {"string", KFT_STRING, [](tagKFIELD& v) { v.pszValue = "answer"; },
         [](CKTranRec& r, KRETURNCODE rc) {
             const char* psz = "before";
             EXPECT_EQ(r.GetField("str", psz), rc);
             EXPECT_STREQ(psz, rc == KRC_OK ? "answer" : "before");
         }},
        {"binary", KFT_BINARY, [](tagKFIELD& v) { v.pbValue = FieldAccess::SampleBlock(); },
         [](CKTranRec& r, KRETURNCODE rc) {
             const unsigned char* pb = nullptr;
             EXPECT_EQ(r.GetField("bin", pb), rc);
             EXPECT_EQ(pb, rc == KRC_OK ? FieldAccess::SampleBlock() : nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        for (KRETURNCODE rcObject : {KRC_OK, KRC_NODATA, KRC_ERROR}) {
            FakeRecurring& object = Attach();
            c.fnFill(answer);
            // The answer is set for the failing codes too, so a getter that went by the pointer
            // and not by the return code would write its argument and be caught.
            object.SetFieldAnswer(static_cast<KFIELDTYPE>(99), &answer);
            object.SetResult(FakeRecurringCall::kGetField, rcObject);
            c.fnGetAndCheck(m_rec, rcObject);
            ASSERT_EQ(object.Calls().size(), 1u);
            EXPECT_EQ(object.LastCall().eOp, FakeRecurringCall::kGetField);
            EXPECT_EQ(object.LastCall().eType, c.eAsked);
            EXPECT_TRUE(object.LastCall().bValueInNull);
        }
    }
}

// An object that says yes but hands back no value leaves the argument as
// it was rather than being read through null.
TEST_F(FieldRecurring, TypedGetterWithoutAnsweredValue)
{
    FakeRecurring& object = Attach();
    object.SetFieldAnswer(KFT_STRING, nullptr);
    const char* psz = "before";
    // The object's success does not come through here: with no value to read, the caller sees
    // KRC_NODATA, the same as for a field without a value.
    EXPECT_EQ(m_rec.GetField("str", psz), KRC_NODATA);
    EXPECT_STREQ(psz, "before");
}

TEST_F(FieldRecurring, GenericGetterPassesCallersVariables)
{
    FakeRecurring& object = Attach();
    tagKFIELD answer;
    answer.nValue = 5;
    object.SetFieldAnswer(KFT_BOOLEAN, &answer);
    // A code other than KRC_OK, yet the type and pointer expected below are those the object
    // wrote. The generic getter does not put the caller's values back after a failure, unlike the
    // typed getters, which keep their argument.
    object.SetResult(FakeRecurringCall::kGetField, KRC_EOF);
    tagKFIELD mine;
    KFIELDTYPE eType = static_cast<KFIELDTYPE>(42);
    const tagKFIELD* pValue = &mine;
    EXPECT_EQ(m_rec.GetField("nope", eType, pValue), KRC_EOF);
    EXPECT_EQ(object.LastCall().eType, 42);
    // The caller's own pointer reaches the object, where a typed getter would pass null.
    EXPECT_FALSE(object.LastCall().bValueInNull);
    EXPECT_EQ(object.LastCall().strFieldId, "nope");
    EXPECT_EQ(eType, KFT_BOOLEAN);
    EXPECT_EQ(pValue, &answer);
}

TEST_F(FieldRecurring, TextComesFromTheObject)
{
    // eTemplateType is the type of the field in the map, which the record looks up and passes on;
    // the caller of GetStrData does not give one.
    struct Case {
        const char* pszFieldId;
        int bShortForm;
        KRETURNCODE rcObject;
        KFIELDTYPE eTemplateType;
    };
    // The short-form flag 5 must arrive as 5, not reduced to 1, and type 42 is passed on like the
    // known ones.
    const Case cases[] = {
        {"dtm", 0, KRC_OK, KFT_DATETIME},
        {"odd", 5, KRC_NODATA, static_cast<KFIELDTYPE>(42)},
        {"bin", 1, KRC_ERROR, KFT_BINARY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszFieldId);
        FakeRecurring& object = Attach();
        object.SetResult(FakeRecurringCall::kGetStrData, c.rcObject);
        object.SetStrDataText("from the object");
        CString strText("junk");
        EXPECT_EQ(m_rec.GetStrData(c.pszFieldId, strText, c.bShortForm), c.rcObject);
        // Holds for all three codes: text the object wrote stays in place even when it returns
        // KRC_ERROR.
        EXPECT_EQ(strText, "from the object");
        const FakeRecurringCall& call = object.LastCall();
        EXPECT_EQ(call.eOp, FakeRecurringCall::kGetStrData);
        EXPECT_EQ(call.strFieldId, c.pszFieldId);
        EXPECT_EQ(call.eType, c.eTemplateType);
        EXPECT_EQ(call.nReserved, 0);
        EXPECT_EQ(call.bShortForm, c.bShortForm);
    }
}

// Rendering looks the field up first: an unknown id never reaches the
// object, and without an object a known one is refused.
TEST_F(FieldRecurring, TextOfUnknownFieldOrWithoutObject)
{
    FakeRecurring& object = Attach();
    CString strText("junk");
    SetLastKestError(0);
    EXPECT_EQ(m_rec.GetStrData("nope", strText, 0), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_FIELD_NOT_FOUND);
    // The old text is cleared although the lookup failed, so a caller cannot mistake it for the
    // field's text.
    EXPECT_EQ(strText, "");
    EXPECT_TRUE(object.Calls().empty());

    // Takes the object away from the record, which owned it, so the reference above must not be
    // used from here on.
    ASSERT_EQ(m_rec.SetRecurringObject(nullptr), 1);
    LogCapture log;
    strText = "junk";
    // "int" is a known field, so the lookup succeeds and the missing object is what stops the
    // call. The text is cleared in this case too.
    EXPECT_EQ(m_rec.GetStrData("int", strText, 0), KRC_ERROR);
    EXPECT_EQ(log.Joined(1), "CKTranRec::GetStrData : Invalid Recurring record\n");
    EXPECT_EQ(GetLastKestError(), KERR_BAD_RECURRING);
    EXPECT_EQ(strText, "");
}

}  // namespace
