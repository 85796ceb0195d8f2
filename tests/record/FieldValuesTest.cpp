// How values are held: dates that are not valid, values kept in place or
// replaced, the boolean word, and writes that reuse the field's own value.
#include "RecordFixture.h"

using Access = CKTranRecTestAccess;

namespace {

class FieldValues : public ::testing::Test {
protected:
    // Returns the record's own cell and not a copy, so the pointer can be used to see whether a
    // later write kept or replaced it. If the lookup fails, the expectation is recorded but the
    // test goes on.
    const tagKFIELD* Cell(const char* pszFieldId)
    {
        KFIELDTYPE eType = static_cast<KFIELDTYPE>(0);
        const tagKFIELD* pValue = nullptr;
        EXPECT_EQ(m_rec.GetField(pszFieldId, eType, pValue), KRC_OK) << pszFieldId;
        return pValue;
    }

    // Must stay declared before m_rec: members are built in this order and destroyed in reverse,
    // and m_rec is given a pointer to this map.
    StandardFieldMap m_fields;
    CKTranRec m_rec{"R1", nullptr, m_fields.Ptr()};
};

// A date or span whose status is not valid is stored as the no-date value,
// also over an existing value; reading gives a valid object holding it.
TEST_F(FieldValues, InvalidDatesAndSpansAreStoredAsNoDate)
{
    const COleDateTime::DateTimeStatus kStatuses[] = {COleDateTime::invalid, COleDateTime::null};
    for (const char* pszFieldId : {"date", "time", "dtm"}) {
        KFIELDTYPE eType = KFT_DATE;
        // The type comes from the schema, because the date setter must be told which of the three
        // date types it is writing.
        ASSERT_EQ(m_rec.GetFieldType(pszFieldId, eType), KRC_OK);
        for (COleDateTime::DateTimeStatus eStatus : kStatuses) {
            for (bool bOverValue : {false, true}) {
                SCOPED_TRACE(::testing::Message() << pszFieldId << " status " << eStatus << " over " << bOverValue);
                // A new record per combination makes sure that the "not over a value" rounds
                // really start from an empty slot.
                CKTranRec rec(nullptr, m_fields.Ptr());
                if (bOverValue) {
                    ASSERT_EQ(rec.SetField(pszFieldId, COleDateTime(45000.5), eType), KRC_OK);
                }
                // Three different numbers are in play: 45000.5 may be stored already, 45123.25
                // comes with the bad status, and KDATE_NONE is expected. Keeping the old value or
                // storing the rejected one would therefore both show up.
                COleDateTime bad(45123.25);
                bad.SetStatus(eStatus);
                ASSERT_EQ(rec.SetField(pszFieldId, bad, eType), KRC_OK);
                COleDateTime read(1.0);
                // The target starts with a wrong number and a status that is not valid, so the
                // checks below pass only if the getter sets both.
                read.SetStatus(COleDateTime::null);
                ASSERT_EQ(rec.GetField(pszFieldId, read), KRC_OK);
                EXPECT_EQ(read.m_dt, KDATE_NONE);
                EXPECT_EQ(read.GetStatus(), COleDateTime::valid);
            }
        }
    }
    const COleDateTimeSpan::DateTimeSpanStatus kSpanStatuses[] = {COleDateTimeSpan::invalid,
                                                                  COleDateTimeSpan::null};
    // These rounds share m_rec, so the first writes into an empty slot and the second over the
    // no-date value left by the first.
    for (COleDateTimeSpan::DateTimeSpanStatus eStatus : kSpanStatuses) {
        SCOPED_TRACE(eStatus);
        COleDateTimeSpan bad(2.5);
        bad.SetStatus(eStatus);
        ASSERT_EQ(m_rec.SetField("span", bad), KRC_OK);
        COleDateTimeSpan read(1.0);
        read.SetStatus(COleDateTimeSpan::invalid);
        ASSERT_EQ(m_rec.GetField("span", read), KRC_OK);
        EXPECT_EQ(read.m_span, KDATE_NONE);
        EXPECT_EQ(read.GetStatus(), COleDateTimeSpan::valid);
    }
}

TEST_F(FieldValues, DateGetterReadsEveryDateType)
{
    // These numbers have exact binary forms, so they can be compared for equality without a
    // tolerance.
    const double adtDays[] = {45000.0, 0.5, 45000.75};
    const char* apszIds[] = {"date", "time", "dtm"};
    const KFIELDTYPE aeTypes[] = {KFT_DATE, KFT_TIME, KFT_DATETIME};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(apszIds[i]);
        ASSERT_EQ(m_rec.SetField(apszIds[i], COleDateTime(adtDays[i]), aeTypes[i]), KRC_OK);
        COleDateTime read;
        // The getter takes no type, unlike the setter, and the same overload has to serve all
        // three date fields.
        ASSERT_EQ(m_rec.GetField(apszIds[i], read), KRC_OK);
        EXPECT_EQ(read.m_dt, adtDays[i]);
        EXPECT_EQ(Cell(apszIds[i])->dtValue, adtDays[i]);
    }
}

// Scalars are written in place: a value pointer handed out earlier reads
// later writes. Strings and blocks get a new value at every write.
TEST_F(FieldValues, ScalarsStayInPlaceStringsAndBlocksAreReplaced)
{
    Block first("one");
    Block second("two");
    struct Case {
        const char* pszFieldId;
        bool bInPlace;
        // A plain function pointer accepts only lambdas that capture nothing, which is why the two
        // blocks are passed as arguments to each writer, including those that ignore them.
        void (*pfnWrite)(CKTranRec& rec, int nRound, const Block& b1, const Block& b2);
    };
    const Case cases[] = {
        {"int", true, [](CKTranRec& r, int n, const Block&, const Block&) { ASSERT_EQ(r.SetField("int", n), KRC_OK); }},
        {"flt", true, [](CKTranRec& r, int n, const Block&, const Block&) { ASSERT_EQ(r.SetField("flt", n + 0.5), KRC_OK); }},
        {"bool", true,
         [](CKTranRec& r, int n, const Block&, const Block&) {
             ASSERT_EQ(r.SetField("bool", static_cast<unsigned char>(n)), KRC_OK);
         }},
        {"dtm", true,
         [](CKTranRec& r, int n, const Block&, const Block&) {
             ASSERT_EQ(r.SetField("dtm", COleDateTime(45000.0 + n), KFT_DATETIME), KRC_OK);
         }},
        {"span", true,
         [](CKTranRec& r, int n, const Block&, const Block&) {
             ASSERT_EQ(r.SetField("span", COleDateTimeSpan(static_cast<double>(n))), KRC_OK);
         }},
        {"str", false,
         [](CKTranRec& r, int n, const Block&, const Block&) {
             ASSERT_EQ(r.SetField("str", n == 0 ? "zero" : "one"), KRC_OK);
         }},
        {"bin", false,
         [](CKTranRec& r, int n, const Block& b1, const Block& b2) {
             ASSERT_EQ(r.SetField("bin", (n == 0 ? b1 : b2).Get()), KRC_OK);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszFieldId);
        // Round 0 fills the slot, so that round 1 is a write over an existing value. The two
        // rounds write different values, for example 0.5 and then 1.5 for "flt".
        c.pfnWrite(m_rec, 0, first, second);
        const tagKFIELD* pBefore = Cell(c.pszFieldId);
        // A copy by value is needed because, for a scalar, the cell behind pBefore changes with
        // the next write.
        const tagKFIELD copyBefore = *pBefore;
        c.pfnWrite(m_rec, 1, first, second);
        const tagKFIELD* pAfter = Cell(c.pszFieldId);
        EXPECT_EQ(pAfter == pBefore, c.bInPlace);
        // pBefore may be read only in this branch. A replaced string or block no longer belongs to
        // the record, and its old cell must not be touched.
        if (c.bInPlace) {
            EXPECT_NE(std::memcmp(pBefore, &copyBefore, sizeof copyBefore), 0) << "the old pointer reads the new value";
        }
    }
}

// Writers store the whole first word, so stale upper bytes never reach a
// reader of the 32-bit boolean.
TEST_F(FieldValues, BooleanWriteSetsTheWholeWord)
{
    struct Case {
        std::uint32_t dwGarbage;
        unsigned char byValue;
    };
    // A setter that wrote only the low byte would fail each case on a little-endian machine:
    // 0xDEADBEEF would become 0xDEADBE01 and not 1, and 0xFFFFFFFF would become 0xFFFFFF00, which
    // still reads as true. The last case also shows that 0xFF is stored as given and not reduced
    // to 1.
    const Case cases[] = {{0xDEADBEEFu, 1}, {0xFFFFFFFFu, 0}, {0x12345600u, 0xFF}};
    // This first write creates the cell. Booleans are then written in place, so pCell stays usable
    // through the whole loop.
    ASSERT_EQ(m_rec.SetField("bool", static_cast<unsigned char>(0)), KRC_OK);
    tagKFIELD* pCell = const_cast<tagKFIELD*>(Cell("bool"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dwGarbage);
        std::memcpy(pCell, &c.dwGarbage, sizeof c.dwGarbage);
        ASSERT_EQ(m_rec.SetField("bool", c.byValue), KRC_OK);
        std::uint32_t dwWord = 0;
        std::memcpy(&dwWord, pCell, sizeof dwWord);
        EXPECT_EQ(dwWord, c.byValue);
        // A start value that no case writes, so a getter that leaves its argument alone is
        // noticed.
        unsigned char byRead = 0x5A;
        ASSERT_EQ(m_rec.GetField("bool", byRead), KRC_OK);
        EXPECT_EQ(byRead, c.byValue);
    }
}

// Writing back the pointer a getter handed out for the same field.
TEST_F(FieldValues, WritingTheFieldsOwnValueBack)
{
    ASSERT_EQ(m_rec.SetField("str", "hello"), KRC_OK);
    const char* pszOwn = nullptr;
    ASSERT_EQ(m_rec.GetField("str", pszOwn), KRC_OK);
    // The argument points into the value that this call replaces, so the setter must copy the text
    // before it releases the old one. pszOwn is not to be used afterwards, which is why the text
    // is fetched again into pszAfter.
    ASSERT_EQ(m_rec.SetField("str", pszOwn), KRC_OK);
    const char* pszAfter = nullptr;
    ASSERT_EQ(m_rec.GetField("str", pszAfter), KRC_OK);
    EXPECT_STREQ(pszAfter, "hello");

    Block block("bytes");
    ASSERT_EQ(m_rec.SetField("bin", block.Get()), KRC_OK);
    const unsigned char* pbOwn = nullptr;
    ASSERT_EQ(m_rec.GetField("bin", pbOwn), KRC_OK);
    ASSERT_EQ(m_rec.SetField("bin", pbOwn), KRC_OK);
    // Fetched again because the write has replaced the block that pbOwn pointed to.
    ASSERT_EQ(m_rec.GetField("bin", pbOwn), KRC_OK);
    EXPECT_EQ(BlockPayload(pbOwn), "bytes");
}

TEST_F(FieldValues, NullStringAndBlockAreStoredAsNullValues)
{
    ASSERT_EQ(m_rec.SetField("str", static_cast<const char*>(nullptr)), KRC_OK);
    ASSERT_EQ(m_rec.SetField("bin", static_cast<const unsigned char*>(nullptr)), KRC_OK);
    // A null write fills the slot with a cell holding a null pointer, which differs from an empty
    // slot: the getter then answers KRC_OK and hands out null, where an empty slot answers
    // KRC_NODATA.
    EXPECT_EQ(Cell("str")->pszValue, nullptr);
    EXPECT_EQ(Cell("bin")->pbValue, nullptr);
    const char* psz = "sentinel";
    EXPECT_EQ(m_rec.GetField("str", psz), KRC_OK);
    EXPECT_EQ(psz, nullptr);
    CString strText("junk");
    EXPECT_EQ(m_rec.GetStrData("str", strText, 0), KRC_OK);
    EXPECT_EQ(strText, "");
}

// When a new value cannot be created: a string or block loses its old value
// (it is never kept half-replaced), an empty scalar slot stays empty, and a
// scalar written in place needs no allocation at all.
TEST_F(FieldValues, CreationFailures)
{
    Block oldBlock("old block");
    Block newBlock("new block");
    ASSERT_EQ(m_rec.SetField("str", "old"), KRC_OK);
    ASSERT_EQ(m_rec.SetField("bin", oldBlock.Get()), KRC_OK);
    // "flt" is given a value here so that it has a cell to write into later, while "int" is left
    // without one. That difference decides which of the two scalar writes fails below.
    ASSERT_EQ(m_rec.SetField("flt", 1.5), KRC_OK);
    KRETURNCODE rcString, rcBinary, rcEmptyInt, rcInPlace;
    {
        FaultGuard guard;
        // Armed once, the fault has to last through the three writes that need a new value.
        AfxFaultArm(0, AFX_FAULT_MEMORY);
        SetLastKestError(0);
        rcString = m_rec.SetField("str", "new");
        // The code is read straight after the first failure, before the later calls could change
        // it.
        EXPECT_EQ(GetLastKestError(), KERR_LOW_MEMORY);
        rcBinary = m_rec.SetField("bin", newBlock.Get());
        rcEmptyInt = m_rec.SetField("int", 5);
        rcInPlace = m_rec.SetField("flt", 2.5);
    }
    EXPECT_EQ(rcString, KRC_ERROR);
    const char* psz = "untouched";
    // The old text "old" is gone and the slot is empty, so the getter reports KRC_NODATA and
    // leaves its argument alone.
    EXPECT_EQ(m_rec.GetField("str", psz), KRC_NODATA);
    EXPECT_STREQ(psz, "untouched");
    EXPECT_EQ(rcBinary, KRC_ERROR);
    const unsigned char* pb = nullptr;
    EXPECT_EQ(m_rec.GetField("bin", pb), KRC_NODATA);
    EXPECT_EQ(rcEmptyInt, KRC_ERROR);
    int n = 0;
    EXPECT_EQ(m_rec.GetField("int", n), KRC_NODATA);
    EXPECT_EQ(rcInPlace, KRC_OK);
    double d = 0;
    ASSERT_EQ(m_rec.GetField("flt", d), KRC_OK);
    // The write reached the existing cell while memory was failing, so 2.5 has replaced 1.5.
    EXPECT_EQ(d, 2.5);
}

// The generic pair copies any field between two records of one schema,
// strings and blocks as copies, an absent date as the no-date value.
TEST_F(FieldValues, GenericGetAndSetCopyEveryField)
{
    Block block("blob");
    ASSERT_EQ(m_rec.SetField("int", -3), KRC_OK);
    ASSERT_EQ(m_rec.SetField("flt", 0.25), KRC_OK);
    ASSERT_EQ(m_rec.SetField("bool", static_cast<unsigned char>(1)), KRC_OK);
    ASSERT_EQ(m_rec.SetField("str", "words"), KRC_OK);
    COleDateTime none;
    none.SetStatus(COleDateTime::invalid);
    ASSERT_EQ(m_rec.SetField("date", none, KFT_DATE), KRC_OK);
    ASSERT_EQ(m_rec.SetField("time", COleDateTime(0.25), KFT_TIME), KRC_OK);
    ASSERT_EQ(m_rec.SetField("dtm", COleDateTime(45000.5), KFT_DATETIME), KRC_OK);
    ASSERT_EQ(m_rec.SetField("span", COleDateTimeSpan(3.0)), KRC_OK);
    ASSERT_EQ(m_rec.SetField("bin", block.Get()), KRC_OK);

    CKTranRec target(nullptr, m_fields.Ptr());
    for (const StandardField& f : StandardFields()) {
        SCOPED_TRACE(f.pszId);
        KFIELDTYPE eType = static_cast<KFIELDTYPE>(0);
        const tagKFIELD* pValue = nullptr;
        const KRETURNCODE rc = m_rec.GetField(f.pszId, eType, pValue);
        // 42 is the type of the one standard field that was given no value above, so there is
        // nothing to copy and the getter reports an empty slot.
        if (f.eType == 42) {
            EXPECT_EQ(rc, KRC_NODATA);
            continue;
        }
        ASSERT_EQ(rc, KRC_OK);
        EXPECT_EQ(eType, f.eType);
        // The type handed out by the getter is passed on with the value, since the setter needs it
        // to know which member of the cell to read.
        ASSERT_EQ(target.SetField(f.pszId, eType, *pValue), KRC_OK);
        const tagKFIELD* pCopy = nullptr;
        ASSERT_EQ(target.GetField(f.pszId, eType, pCopy), KRC_OK);
        EXPECT_NE(pCopy, pValue);
        if (f.eType == KFT_STRING) {
            // Different addresses with equal content show that the text itself was copied. A
            // shared pointer would leave two records owning the same string.
            EXPECT_NE(pCopy->pszValue, pValue->pszValue);
            EXPECT_STREQ(pCopy->pszValue, "words");
        } else if (f.eType == KFT_BINARY) {
            EXPECT_NE(pCopy->pbValue, pValue->pbValue);
            EXPECT_EQ(BlockPayload(pCopy->pbValue), "blob");
        } else if (f.eType == KFT_INTEGER || f.eType == KFT_BOOLEAN) {
            // Booleans are compared as the full integer word, like integers, which also covers the
            // upper bytes.
            EXPECT_EQ(pCopy->nValue, pValue->nValue);
        } else {
            // The double, the three date types and the span are all compared as a double here, so
            // the no-date value must also arrive unchanged.
            EXPECT_EQ(pCopy->dValue, pValue->dValue);
        }
    }
    // The source is checked as well as the target, so the invalid date is known to have become
    // KDATE_NONE at the first write and not during the copy.
    EXPECT_EQ(Cell("date")->dtValue, KDATE_NONE);
    KFIELDTYPE eType = static_cast<KFIELDTYPE>(0);
    const tagKFIELD* pDate = nullptr;
    ASSERT_EQ(target.GetField("date", eType, pDate), KRC_OK);
    EXPECT_EQ(pDate->dtValue, KDATE_NONE);
}

}  // namespace
