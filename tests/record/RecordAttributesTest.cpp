// The record's id and caller attributes: ownership of their copies, the
// reports for absent values, and the record id index kept in step.
#include <utility>

#include "RecordFixture.h"

using Access = CKTranRecTestAccess;

namespace {

// The four owned strings differ in how an absent value is reported, how an
// equal value is treated and what null means.
struct StringAttribute {
    const char* pszName;
    KRETURNCODE (CKTranRec::*pfnSet)(const char*);
    KRETURNCODE (CKTranRec::*pfnGet)(const char*&);
    KRETURNCODE rcAbsent;
    bool bAbsentWritesNull;     // the getter writes null into its argument
    const char* pszAbsentLog;   // level 1, "" for none
    unsigned nAbsentCode;
    bool bEqualKeepsCopy;       // an equal value leaves the stored copy
    bool bNullRefused;          // else null clears the attribute
};

const StringAttribute kAttributes[] = {
    {"RecordId", &CKTranRec::SetRecordId, &CKTranRec::GetRecordId, KRC_ERROR, false,
     "CKTranRec::GetRecordId : Invalid record Id\n", KERR_BAD_RECORD_ID, true, true},
    {"ModifiedInfo", &CKTranRec::SetModifiedInfo, &CKTranRec::GetModifedInfo, KRC_ERROR, true,
     "CKTranRec::GetModifedInfo : Modified Info not available\n", 0, false, false},
    {"LinkedRecordId", &CKTranRec::SetLinkedRecordId, &CKTranRec::GetLinkedRecordId, KRC_ERROR, false,
     "CKTranRec::GetLinkedRecordId : Invalid linked record Id\n", KERR_BAD_RECORD_ID, true, false},
    {"SplitTags", &CKTranRec::SetRecSplitTags, &CKTranRec::GetRecSplitTags, KRC_OK, true, "", 0, true, false},
};

class RecordAttributes : public ::testing::Test {
protected:
    void SetUp() override { m_fields.Add("a", KFT_INTEGER); }

    const char* Get(CKTranRec& rec, const StringAttribute& a)
    {
        const char* psz = nullptr;
        EXPECT_EQ((rec.*a.pfnGet)(psz), KRC_OK) << a.pszName;
        return psz;
    }

    void ExpectAbsent(CKTranRec& rec, const StringAttribute& a)
    {
        LogCapture log;
        SetLastKestError(0);
        const char* psz = "sentinel";
        EXPECT_EQ((rec.*a.pfnGet)(psz), a.rcAbsent);
        if (a.bAbsentWritesNull) {
            EXPECT_EQ(psz, nullptr);
        } else {
            EXPECT_STREQ(psz, "sentinel");
        }
        EXPECT_EQ(log.Joined(1), a.pszAbsentLog);
        EXPECT_EQ(GetLastKestError(), a.nAbsentCode);
    }

    FieldMap m_fields;
};

TEST_F(RecordAttributes, AbsentValueIsReportedAsEachGetterDoes)
{
    for (const StringAttribute& a : kAttributes) {
        SCOPED_TRACE(a.pszName);
        CKTranRec rec(nullptr, m_fields.Ptr());
        ExpectAbsent(rec, a);
    }
}

TEST_F(RecordAttributes, SetterKeepsItsOwnCopy)
{
    for (const StringAttribute& a : kAttributes) {
        SCOPED_TRACE(a.pszName);
        CKTranRec rec(nullptr, m_fields.Ptr());
        char achValue[] = "first";
        ASSERT_EQ((rec.*a.pfnSet)(achValue), KRC_OK);
        achValue[0] = 'X';
        const char* pszStored = Get(rec, a);
        EXPECT_STREQ(pszStored, "first");
        EXPECT_NE(pszStored, achValue);
    }
}

TEST_F(RecordAttributes, EqualValueAndOwnPointer)
{
    for (const StringAttribute& a : kAttributes) {
        SCOPED_TRACE(a.pszName);
        CKTranRec rec(nullptr, m_fields.Ptr());
        ASSERT_EQ((rec.*a.pfnSet)("same"), KRC_OK);
        const char* pszBefore = Get(rec, a);

        std::string strEqual = "same";
        ASSERT_EQ((rec.*a.pfnSet)(strEqual.c_str()), KRC_OK);
        const char* pszAfter = Get(rec, a);
        EXPECT_STREQ(pszAfter, "same");
        EXPECT_EQ(pszAfter == pszBefore, a.bEqualKeepsCopy);

        // Handing back the record's own text must not read freed memory.
        ASSERT_EQ((rec.*a.pfnSet)(pszAfter), KRC_OK);
        EXPECT_STREQ(Get(rec, a), "same");
        ASSERT_EQ((rec.*a.pfnSet)(Get(rec, a) + 2), KRC_OK);   // a tail of it
        EXPECT_STREQ(Get(rec, a), "me");
    }
}

TEST_F(RecordAttributes, NullClearsOrIsRefused)
{
    for (const StringAttribute& a : kAttributes) {
        SCOPED_TRACE(a.pszName);
        CKTranRec rec(nullptr, m_fields.Ptr());
        ASSERT_EQ((rec.*a.pfnSet)("value"), KRC_OK);
        LogCapture log;
        SetLastKestError(0);
        const KRETURNCODE rc = (rec.*a.pfnSet)(nullptr);
        if (a.bNullRefused) {
            EXPECT_EQ(rc, KRC_ERROR);
            EXPECT_EQ(log.Joined(1), "CKTranRec::SetRecordId : Invalid record Id\n");
            EXPECT_EQ(GetLastKestError(), KERR_BAD_RECORD_ID);
            EXPECT_STREQ(Get(rec, a), "value");
        } else {
            EXPECT_EQ(rc, KRC_OK);
            EXPECT_EQ(log.Joined(1), "");
            ExpectAbsent(rec, a);
            EXPECT_EQ((rec.*a.pfnSet)(nullptr), KRC_OK) << "clearing twice";
        }
    }
}

// The old text is gone before the copy fails, so the attribute ends empty;
// the error code is the utility library's and the record logs nothing.
TEST_F(RecordAttributes, FailedCopyLeavesAttributeEmpty)
{
    for (const StringAttribute& a : kAttributes) {
        SCOPED_TRACE(a.pszName);
        CMapStringToPtr index;
        CKTranRec rec(&index, m_fields.Ptr());
        ASSERT_EQ((rec.*a.pfnSet)("old"), KRC_OK);
        LogCapture log;
        SetLastKestError(0);
        KRETURNCODE rc;
        {
            FaultGuard guard;
            AfxFaultArm(0, AFX_FAULT_MEMORY);
            rc = (rec.*a.pfnSet)("new");
        }
        EXPECT_EQ(rc, KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), KERR_LOW_MEMORY);
        EXPECT_EQ(log.Joined(1), "");
        ExpectAbsent(rec, a);
        // The record id also left the index.
        EXPECT_EQ(index.GetCount(), 0);
    }
}

TEST_F(RecordAttributes, ScalarsAreStoredAsGiven)
{
    CKTranRec rec(nullptr, m_fields.Ptr());
    EXPECT_EQ(rec.SetRecordStatus(static_cast<KRECORDSTATUS>(99)), KRC_OK);
    EXPECT_EQ(rec.GetRecordStatus(), 99);
    rec.SetUserData(0x123456789ul);   // the attribute is 32 bits wide
    EXPECT_EQ(rec.GetUserData(), 0x23456789ul);
    rec.SetRecurringDate(46000.25);
    EXPECT_EQ(rec.GetRecurringDate(), 46000.25);
    rec.SetRecurringDate(KDATE_NONE);
    EXPECT_EQ(rec.GetRecurringDate(), KDATE_NONE);
}

// SetRecordId moves the record's index entry to the new id, keeping the
// position; a record that had no entry gets a null one.
TEST(RecordIdIndex, SetRecordIdRekeysTheIndex)
{
    int aPlaces[2] = {0, 0};
    void* const pMine = &aPlaces[0];
    void* const pOther = &aPlaces[1];
    using Entries = std::vector<std::pair<std::string, void*>>;
    struct Case {
        const char* pszName;
        const char* pszOldId;   // null: a record without an id
        Entries before;
        const char* pszNewId;
        Entries after;
    };
    const Case cases[] = {
        {"entry moves", "A", {{"A", pMine}, {"X", pOther}}, "B", {{"X", pOther}, {"B", pMine}}},
        {"no entry gives null", "A", {{"X", pOther}}, "B", {{"X", pOther}, {"B", nullptr}}},
        {"no old id gives null", nullptr, {}, "B", {{"B", nullptr}}},
        {"same id leaves index", "A", {}, "A", {}},
        {"taken id is overwritten", "A", {{"A", pMine}, {"B", pOther}}, "B", {{"B", pMine}}},
    };
    FieldMap fields;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CMapStringToPtr index;
        for (const auto& e : c.before)
            index.SetAt(e.first.c_str(), e.second);
        CKTranRec rec(c.pszOldId, &index, fields.Ptr());
        ASSERT_EQ(rec.SetRecordId(c.pszNewId), KRC_OK);

        const char* pszId = nullptr;
        ASSERT_EQ(rec.GetRecordId(pszId), KRC_OK);
        EXPECT_STREQ(pszId, c.pszNewId);
        Entries after;
        POSITION pos = index.GetStartPosition();
        while (pos != nullptr) {
            const char* pszKey = nullptr;
            void* pValue = nullptr;
            index.GetNextAssoc(pos, pszKey, pValue);
            after.emplace_back(pszKey, pValue);
        }
        EXPECT_EQ(after, c.after);
    }
}

TEST(RecordIdIndex, WithoutIndexOnlyTheIdChanges)
{
    FieldMap fields;
    CKTranRec rec("A", nullptr, fields.Ptr());
    ASSERT_EQ(rec.SetRecordId("B"), KRC_OK);
    const char* pszId = nullptr;
    ASSERT_EQ(rec.GetRecordId(pszId), KRC_OK);
    EXPECT_STREQ(pszId, "B");
}

}  // namespace
