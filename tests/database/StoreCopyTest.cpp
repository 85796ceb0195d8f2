// CopyRecord: field values travel in the source's field order, up to the
// first field the source holds no value for; nothing else of the source does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "StoreFixture.h"
#include "kvUtil.h"

using namespace storetest;

namespace {

// Runs CopyRecord on small databases built with CStoreDb and checks the return code, the out
// pointer, the record count, the cursor and the fields of the copy. The first test fills a source
// through SetSample and compares it with the copy through ExpectSameValue, both indexing the same
// field table. kUntouched is a non-null marker that is only compared: an out pointer still equal
// to it after the call was not written, which a null start value could not tell from a written
// null.
CKTranRec* const kUntouched = reinterpret_cast<CKTranRec*>(0x1);

// CStoreDb adds the fields in this sequence, so an index here is also the place at which
// CopyRecord reaches the field.
const std::vector<SField> kEveryType = {
    {"Int", KFT_INTEGER, 100}, {"Float", KFT_FLOAT, 101},   {"Bool", KFT_BOOLEAN, 102},
    {"Text", KFT_STRING, 103}, {"Date", KFT_DATE, 104},     {"Time", KFT_TIME, 105},
    {"When", KFT_DATETIME, 106}, {"Span", KFT_TIMESPAN, 107}, {"Blob", KFT_BINARY, 108},
};

// Gives field nIndex of kEveryType a value of its type (distinct per field).
void SetSample(CKTranRec* pRecord, size_t nIndex)
{
    const SField& f = kEveryType[nIndex];
    // A failing ASSERT_EQ returns from this helper only; the calling test goes on with the field
    // unset.
    switch (f.eType) {
    case KFT_INTEGER: ASSERT_EQ(pRecord->SetField(f.pszId, -42), KRC_OK); break;
    // The sum is not exactly 0.3, so a copy that went through rounded text would fail the bytewise
    // comparison in ExpectSameValue.
    case KFT_FLOAT: ASSERT_EQ(pRecord->SetField(f.pszId, 0.1 + 0.2), KRC_OK); break;
    case KFT_BOOLEAN: ASSERT_EQ(pRecord->SetField(f.pszId, static_cast<unsigned char>(1)), KRC_OK); break;
    case KFT_STRING: ASSERT_EQ(pRecord->SetField(f.pszId, "O'Brien, Pat"), KRC_OK); break;
    case KFT_TIMESPAN: ASSERT_EQ(pRecord->SetField(f.pszId, COleDateTimeSpan(1.25)), KRC_OK); break;
    case KFT_BINARY: {
        unsigned char* pbBlock = nullptr;
        // The length is passed explicitly because the data begins with a zero byte, which would
        // end a C string at once.
        ASSERT_EQ(AllocKestBinary(pbBlock, "\x00\x01\x02", 3), KRC_OK);
        ASSERT_EQ(pRecord->SetField(f.pszId, static_cast<const unsigned char*>(pbBlock)), KRC_OK);
        // The source's value is read later, so the test relies on SetField having kept its own
        // copy of the block.
        FreeKestBinary(pbBlock);
        break;
    }
    default:
        // Indexes 4, 5 and 6 arrive here and give 45000.5, 45000.625 and 45000.75. All three are
        // COleDateTime values, so the field type goes along as a third argument.
        ASSERT_EQ(pRecord->SetField(f.pszId, COleDateTime(45000.0 + static_cast<double>(nIndex) / 8), f.eType),
                  KRC_OK);
    }
}

// Whether field nIndex holds the same value in both records, as a deep copy.
void ExpectSameValue(CKTranRec* pSource, CKTranRec* pCopy, size_t nIndex)
{
    const SField& f = kEveryType[nIndex];
    SCOPED_TRACE(f.pszId);
    KFIELDTYPE eSource = KFT_INTEGER, eCopy = KFT_INTEGER;
    const tagKFIELD* pSourceValue = nullptr;
    const tagKFIELD* pCopyValue = nullptr;
    ASSERT_EQ(pSource->GetField(f.pszId, eSource, pSourceValue), KRC_OK);
    ASSERT_EQ(pCopy->GetField(f.pszId, eCopy, pCopyValue), KRC_OK);
    EXPECT_EQ(eCopy, f.eType);
    EXPECT_NE(pSourceValue, pCopyValue);
    if (f.eType == KFT_STRING) {
        // Two distinct tagKFIELD structs could still share one string, so the inner pointers must
        // differ as well.
        EXPECT_NE(pSourceValue->pszValue, pCopyValue->pszValue);
        EXPECT_STREQ(pSourceValue->pszValue, pCopyValue->pszValue);
    } else if (f.eType == KFT_BINARY) {
        EXPECT_NE(pSourceValue->pbValue, pCopyValue->pbValue);
        const unsigned long nSize = GetKestBinarySize(pSourceValue->pbValue);
        // The sizes must agree before the bytes are compared, since the size of the source's block
        // sets the length for both.
        ASSERT_EQ(GetKestBinarySize(pCopyValue->pbValue), nSize);
        EXPECT_EQ(std::memcmp(pSourceValue->pbValue, pCopyValue->pbValue, nSize + 4), 0);
    } else {
        // Comparing the whole struct makes a double match to the last bit, not just within a
        // tolerance.
        EXPECT_EQ(std::memcmp(pSourceValue, pCopyValue, sizeof(tagKFIELD)), 0);
    }
}

// For every place of the first empty field (and for none), the copy holds
// exactly the fields before it and is kept in the database.
TEST(StoreCopyTest, CopyStopsAtTheFirstEmptyFieldAndKeepsWhatWasCopied)
{
    // The last round has nEmpty equal to the field count of 9, so no field is skipped and KRC_OK
    // is expected.
    for (size_t nEmpty = 0; nEmpty <= kEveryType.size(); ++nEmpty) {
        SCOPED_TRACE(::testing::Message() << "first empty field " << nEmpty);
        CStoreDb db(kEveryType);
        CKTranRec* pSource = db.Add("src");
        // Fields behind the gap are filled too. With nEmpty 3, fields 4 to 8 hold values, so a
        // copy that skipped the gap and went on would be caught.
        for (size_t i = 0; i < kEveryType.size(); ++i)
            if (i != nEmpty)
                SetSample(pSource, i);

        // Capturing starts after the setup, so only messages from CopyRecord onwards count.
        LogCapture log;
        CKTranRec* pCopy = kUntouched;
        EXPECT_EQ(db->CopyRecord(pSource, pCopy), nEmpty < kEveryType.size() ? KRC_NODATA : KRC_OK);
        ASSERT_NE(pCopy, kUntouched);
        ASSERT_NE(pCopy, pSource);
        EXPECT_TRUE(log.Texts(1).empty()) << log.Joined(1);

        for (size_t i = 0; i < kEveryType.size(); ++i) {
            if (i < nEmpty) {
                ExpectSameValue(pSource, pCopy, i);
            } else {
                KFIELDTYPE eType = KFT_INTEGER;
                const tagKFIELD* pValue = nullptr;
                EXPECT_EQ(pCopy->GetField(kEveryType[i].pszId, eType, pValue), KRC_NODATA) << kEveryType[i].pszId;
            }
        }
        EXPECT_EQ(db->GetRecordCount(), 2);
        CKTranRec* pCurrent = nullptr;
        EXPECT_EQ(db->GetCurrentRecord(pCurrent), KRC_OK);
        EXPECT_EQ(pCurrent, pCopy);
        // The copy stands behind the source at the end of the record list and is the current
        // record.
        EXPECT_EQ(CursorText(db.Db()), "src/" + IdOf(pCopy) + "/-");
    }
}

TEST(StoreCopyTest, OnlyValuesTravelNotTheAttributes)
{
    CStoreDb db({{"Name", KFT_STRING, 100}});
    CKTranRec* pSource = db.Add("src");
    ASSERT_EQ(pSource->SetField("Name", "x"), KRC_OK);
    pSource->SetRecordStatus(KRECSTATUS_3);
    ASSERT_EQ(pSource->SetModifiedInfo("mod"), KRC_OK);
    pSource->SetUserData(7);
    ASSERT_EQ(pSource->SetLinkedRecordId("link"), KRC_OK);
    ASSERT_EQ(pSource->SetRecSplitTags("tags"), KRC_OK);
    pSource->SetRecurringDate(123.0);

    CKTranRec* pCopy = nullptr;
    ASSERT_EQ(db->CopyRecord(pSource, pCopy), KRC_OK);
    LogCapture log(false);
    EXPECT_NE(IdOf(pCopy), "src");
    EXPECT_EQ(pCopy->GetRecordStatus(), KRECSTATUS_1);
    const char* psz = nullptr;
    EXPECT_EQ(pCopy->GetModifedInfo(psz), KRC_ERROR);
    EXPECT_EQ(pCopy->GetUserData(), 0u);
    EXPECT_EQ(pCopy->GetLinkedRecordId(psz), KRC_ERROR);
    // Absent split tags are answered with KRC_OK and a null pointer, unlike the modified info and
    // the linked id, which answer KRC_ERROR.
    EXPECT_EQ(pCopy->GetRecSplitTags(psz), KRC_OK);
    EXPECT_EQ(psz, nullptr);
    EXPECT_EQ(pCopy->GetRecurringDate(), KDATE_NONE);
    EXPECT_EQ(pCopy->IsRecurringRecord(), 0);
}

TEST(StoreCopyTest, EmptySchemaGivesAnEmptyCopy)
{
    CStoreDb db;
    CKTranRec* pSource = db.Add("src");
    CKTranRec* pCopy = nullptr;
    // With no field at all there is none without a value, so the result is KRC_OK and not
    // KRC_NODATA.
    EXPECT_EQ(db->CopyRecord(pSource, pCopy), KRC_OK);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(db->GetRecordCount(), 2);
    EXPECT_EQ(CursorText(db.Db()), "src/" + IdOf(pCopy) + "/-");
}

// The source may come from another database; its fields are looked up by id
// in the copy's schema, and the first one refused ends the copy.
TEST(StoreCopyTest, SourceOfAnotherSchemaStopsAtTheFirstRefusedField)
{
    const struct {
        const char* pszName;
        std::vector<SField> targetSchema;
        KRETURNCODE rc;
        // Zero means that the value reset before the call must still stand afterwards.
        unsigned nError;
        const char* pszCheckedId;   // a field of the copy, and whether it got its value
        bool bCopied;
    } cases[] = {
        {"same schema", {{"A", KFT_INTEGER, 1}, {"B", KFT_INTEGER, 2}}, KRC_OK, 0, "B", true},
        {"second field of another type", {{"A", KFT_INTEGER, 1}, {"B", KFT_STRING, 2}}, KRC_ERROR,
         KERR_TYPE_MISMATCH, "A", true},
        {"first field unknown", {{"B", KFT_INTEGER, 2}}, KRC_ERROR, KERR_FIELD_NOT_FOUND, "B", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CStoreDb source({{"A", KFT_INTEGER, 1}, {"B", KFT_INTEGER, 2}});
        CKTranRec* pSource = source.Add("src");
        ASSERT_EQ(pSource->SetField("A", 1), KRC_OK);
        ASSERT_EQ(pSource->SetField("B", 2), KRC_OK);
        CStoreDb target(c.targetSchema);

        LogCapture log(false);
        SetLastKestError(0);
        CKTranRec* pCopy = kUntouched;
        EXPECT_EQ(target->CopyRecord(pSource, pCopy), c.rc);
        EXPECT_EQ(GetLastKestError(), c.nError);
        ASSERT_NE(pCopy, kUntouched);
        // A refused field does not take back the new record: it stays in the target with what was
        // copied before.
        EXPECT_EQ(target->GetRecordCount(), 1);
        KFIELDTYPE eType = KFT_INTEGER;
        const tagKFIELD* pValue = nullptr;
        // In the last case B exists in both schemas, yet stays empty because A, refused first,
        // ended the copy.
        EXPECT_EQ(pCopy->GetField(c.pszCheckedId, eType, pValue), c.bCopied ? KRC_OK : KRC_NODATA);
    }
}

TEST(StoreCopyTest, NullSourceIsRefusedAndAddsNothing)
{
    CStoreDb db;
    db.Add("A");
    LogCapture log;
    SetLastKestError(0);
    CKTranRec* pCopy = kUntouched;
    EXPECT_EQ(db->CopyRecord(nullptr, pCopy), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_BAD_POINTER);
    EXPECT_EQ(log.Texts(1), std::vector<std::string>{"CKTranDB::CopyRecord : Invalid record\n"});
    // The source is checked before anything is added, so the out pointer, the count and the cursor
    // on A keep their state.
    EXPECT_EQ(pCopy, kUntouched);
    EXPECT_EQ(db->GetRecordCount(), 1);
    EXPECT_EQ(CursorText(db.Db()), "-/A/-");
}

}  // namespace
