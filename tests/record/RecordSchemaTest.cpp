// The record's questions about its schema and its own field walk.
#include "RecordFixture.h"

using Access = CKTranRecTestAccess;

namespace {

// What one walk step wrote into its arguments.
struct WalkItem {
    KRETURNCODE rc;
    CString strId;
    CString strName;
    KFIELDTYPE eType;
    unsigned long dwFlags;
    unsigned short wOrder;
};

// Arguments start as markers, so that a step that writes nothing shows.
WalkItem Step(CKTranRec& rec, bool bFirst)
{
    WalkItem item{KRC_OK, "id?", "name?", static_cast<KFIELDTYPE>(-7), 77ul, 77};
    item.rc = bFirst ? rec.GetFirstFieldInfo(item.strId, item.strName, item.eType, item.dwFlags, item.wOrder)
                     : rec.GetNextFieldInfo(item.strId, item.strName, item.eType, item.dwFlags, item.wOrder);
    return item;
}

// Compares with the markers that Step sets, so the two must be changed together. The result code
// is left to the caller, since an untouched item can come with KRC_NODATA as well as with
// KRC_ERROR.
void ExpectUntouched(const WalkItem& item)
{
    EXPECT_EQ(item.strId, "id?");
    EXPECT_EQ(item.strName, "name?");
    EXPECT_EQ(item.eType, -7);
    EXPECT_EQ(item.dwFlags, 77ul);
    EXPECT_EQ(item.wOrder, 77);
}

TEST(RecordSchema, FieldQueries)
{
    // Three kinds of entry: a template with a name, one with a null name, and an id whose template
    // pointer is null. The last one counts as a field, hence the count of 3 below, yet a query for
    // it finds nothing.
    FieldMap fields;
    fields.Add("named", KFT_DATE, "Birthday");
    fields.Add("anon", KFT_STRING, nullptr);
    fields.AddNull("hole");
    CKTranRec rec(nullptr, fields.Ptr());

    const CMapStringToPtr* pMap = nullptr;
    EXPECT_EQ(rec.GetFieldTemplateMap(pMap), KRC_OK);
    EXPECT_EQ(pMap, fields.Ptr());
    EXPECT_EQ(rec.GetFieldCount(), 3);

    struct Case {
        const char* pszId;
        KRETURNCODE rc;
        KFIELDTYPE eType;
        const char* pszName;   // expected name; "?" when not written
    };
    const Case cases[] = {
        {"named", KRC_OK, KFT_DATE, "Birthday"},
        {"anon", KRC_OK, KFT_STRING, nullptr},
        {"NAMED", KRC_ERROR, static_cast<KFIELDTYPE>(-1), "?"},   // ids are exact
        {"hole", KRC_ERROR, static_cast<KFIELDTYPE>(-1), "?"},
        {nullptr, KRC_ERROR, static_cast<KFIELDTYPE>(-1), "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszId != nullptr ? c.pszId : "(null id)");
        LogCapture log;
        // Cleared first, so that a success can be seen to leave 0 in place and a failure to set
        // the code itself.
        SetLastKestError(0);
        // The preset -1 is what the failing rows expect back: the type is written on success only.
        KFIELDTYPE eType = static_cast<KFIELDTYPE>(-1);
        EXPECT_EQ(rec.GetFieldType(c.pszId, eType), c.rc);
        EXPECT_EQ(eType, c.eType);
        const char* pszName = "?";
        EXPECT_EQ(rec.GetFieldName(c.pszId, pszName), c.rc);
        // A null name is a success that replaces the "?" with null. The walk in the next test
        // gives such a name as an empty string instead.
        if (c.pszName == nullptr) {
            EXPECT_EQ(pszName, nullptr);
        } else {
            EXPECT_STREQ(pszName, c.pszName);
        }
        EXPECT_EQ(GetLastKestError(), c.rc == KRC_OK ? 0u : KERR_FIELD_NOT_FOUND);
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST(RecordSchema, WalkGivesEveryFieldThenNoData)
{
    FieldMap fields;
    // Extreme values must come through unchanged: all 32 flag bits, the largest 16-bit order and,
    // in the third field, a type given only as a number.
    fields.Add("first", KFT_INTEGER, "One", 0xFFFFFFFFu, 65535);
    fields.Add("second", KFT_BINARY, nullptr, KFF_MANDATORY, 2);
    fields.Add("third", static_cast<KFIELDTYPE>(42), "Three", 0x20000000u, 0);
    CKTranRec rec(nullptr, fields.Ptr());
    CKTranRec other(nullptr, fields.Ptr());

    EXPECT_EQ(Step(rec, false).rc, KRC_NODATA) << "no walk started yet";

    const WalkItem expected[] = {
        {KRC_OK, "first", "One", KFT_INTEGER, 0xFFFFFFFFul, 65535},
        {KRC_OK, "second", "", KFT_BINARY, KFF_MANDATORY, 2},
        {KRC_OK, "third", "Three", static_cast<KFIELDTYPE>(42), 0x20000000ul, 0},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Only i = 0 starts the walk. The later passes continue it, so each step relies on the one
        // before.
        const WalkItem item = Step(rec, i == 0);
        EXPECT_EQ(item.rc, expected[i].rc);
        EXPECT_EQ(item.strId, expected[i].strId);
        EXPECT_EQ(item.strName, expected[i].strName);
        EXPECT_EQ(item.eType, expected[i].eType);
        EXPECT_EQ(item.dwFlags, expected[i].dwFlags);
        EXPECT_EQ(item.wOrder, expected[i].wOrder);
        // Another record's walk has its own position.
        if (i == 0) {
            EXPECT_EQ(Step(other, true).strId, "first");
        }
    }
    // Asked twice because the end has to be stable: a further step must not start the walk over.
    for (int i = 0; i < 2; ++i) {
        const WalkItem end = Step(rec, false);
        EXPECT_EQ(end.rc, KRC_NODATA);
        ExpectUntouched(end);
    }
    // This walk took one step while the other record went on to its end, so "second" is next. The
    // two records share the map but not the position.
    EXPECT_EQ(Step(other, false).strId, "second");
}

TEST(RecordSchema, WalkOverEmptyMapAndNullTemplate)
{
    FieldMap empty;
    CKTranRec rec(nullptr, empty.Ptr());
    const WalkItem first = Step(rec, true);
    EXPECT_EQ(first.rc, KRC_NODATA);
    ExpectUntouched(first);
    // With no entry to stand on, the record holds no iterator, and the next step answers as if no
    // walk had begun.
    EXPECT_EQ(Access::FieldIter(rec), nullptr);
    EXPECT_EQ(Step(rec, false).rc, KRC_NODATA);

    // An entry without a template ends the step with its id written.
    FieldMap holes;
    holes.AddNull("hole");
    holes.Add("real", KFT_INTEGER);
    CKTranRec holed(nullptr, holes.Ptr());
    const WalkItem hole = Step(holed, true);
    // KRC_NODATA is not the end here. The position has moved past the hole, and the next step
    // gives "real", so a loop that stops at the first KRC_NODATA would miss the fields behind a
    // hole.
    EXPECT_EQ(hole.rc, KRC_NODATA);
    EXPECT_EQ(hole.strId, "hole");
    EXPECT_EQ(hole.strName, "name?");
    EXPECT_EQ(Step(holed, false).strId, "real");
}

TEST(RecordSchema, WithoutMapTheWalkReportsCorruption)
{
    CKTranRec rec(nullptr, nullptr);
    EXPECT_EQ(rec.GetFieldCount(), 0);
    // A record without a map still has its array of values, with size 0 to match the field count.
    ASSERT_NE(Access::Values(rec), nullptr);
    EXPECT_EQ(Access::Values(rec)->GetSize(), 0);

    struct Case {
        bool bFirst;
        const char* pszMessage;
    };
    const Case cases[] = {
        {true, "CKTranRec::GetFirstFieldInfo : Database is corrupted\n"},
        {false, "CKTranRec::GetNextFieldInfo : Database is corrupted\n"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        SetLastKestError(0);
        const WalkItem item = Step(rec, c.bFirst);
        EXPECT_EQ(item.rc, KRC_ERROR);
        ExpectUntouched(item);
        EXPECT_EQ(log.Joined(1), c.pszMessage);
        EXPECT_EQ(GetLastKestError(), KERR_DB_CORRUPT);
    }
    // A query by id does not report corruption when the map is absent; the id is simply not found.
    KFIELDTYPE eType = KFT_INTEGER;
    SetLastKestError(0);
    EXPECT_EQ(rec.GetFieldType("any", eType), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_FIELD_NOT_FOUND);
}

}  // namespace
