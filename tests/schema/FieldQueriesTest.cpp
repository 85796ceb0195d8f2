// Questions about the schema: one field by id, searches by attribute.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FaultGuard.h"
#include "LogCapture.h"
#include "SchemaTestUtil.h"
#include "afxfault.h"
#include "kvUtil.h"

namespace {

using FieldQueriesTest = OwnedSchemaTest;

// The fixture opens the database, the two fields are added, and Close comes before the first
// question, so each KRC_OK below is an answer given while closed.
TEST_F(FieldQueriesTest, SingleFieldQueriesAnswerOnAClosedDatabase)
{
    // The type, flags and order of "f" differ from the values the out variables start with, so a
    // call that returned KRC_OK without writing its result would be noticed. The second field has
    // a null name, which AddField accepts.
    Define({{"f", "Name", KFT_TIMESPAN, 0x28000005, 12}, {"nameless", nullptr, KFT_INTEGER, 0, 0}});
    m_pDB->Close();
    KFIELDTYPE eType = KFT_INTEGER;
    unsigned long dwFlags = 0;
    unsigned short wOrder = 0;
    const char* pszName = nullptr;
    ASSERT_EQ(m_pDB->GetFieldType("f", eType), KRC_OK);
    ASSERT_EQ(m_pDB->GetFieldFlags("f", dwFlags), KRC_OK);
    ASSERT_EQ(m_pDB->GetDisplayOrder("f", wOrder), KRC_OK);
    ASSERT_EQ(m_pDB->GetFieldName("f", pszName), KRC_OK);
    EXPECT_EQ(eType, KFT_TIMESPAN);
    EXPECT_EQ(dwFlags, 0x28000005UL);
    EXPECT_EQ(wOrder, 12);
    EXPECT_STREQ(pszName, "Name");
    // The name handed out is the template's own.
    void* pTemplate = nullptr;
    DB::FieldMap(*m_pDB)->Lookup("f", pTemplate);
    // Comparing two char pointers with EXPECT_EQ compares addresses, not text, so a copy with the
    // same characters would fail here.
    EXPECT_EQ(pszName, static_cast<tagKTRANFIELDTEMPLATE*>(pTemplate)->pszName);

    // The preset is not null, so the null found afterwards must have been written by the call: a
    // field without a name is a success with a null name, not a missing field.
    pszName = "not null";
    ASSERT_EQ(m_pDB->GetFieldName("nameless", pszName), KRC_OK);
    EXPECT_EQ(pszName, nullptr);
    EXPECT_EQ(m_pDB->GetFieldCount(), 2);
}

// Each single-field question, asked for an id; gives its result as a
// KRETURNCODE-like int, leaving a preset out-parameter alone on failure.
struct QueryCase {
    const char* pszName;
    std::function<int(CKTranDB&, const char*, bool& bOutUntouched)> fnAsk;
    // KRC_ERROR for the four questions that return a code, 0 for the two that answer yes or no.
    // For those two an unknown field therefore looks like a "no", and only the last error tells
    // them apart.
    int nFailResult;
};

const QueryCase kQueries[] = {
    {"GetFieldType",
     [](CKTranDB& db, const char* id, bool& b) {
         // 77 is only a marker put in by the cast. If it is still there after the call, the
         // out-parameter was not written, and b reports that.
         KFIELDTYPE e = static_cast<KFIELDTYPE>(77);
         int rc = db.GetFieldType(id, e);
         b = e == 77;
         return rc;
     },
     KRC_ERROR},
    {"GetFieldFlags",
     [](CKTranDB& db, const char* id, bool& b) {
         unsigned long f = 77;
         int rc = db.GetFieldFlags(id, f);
         b = f == 77;
         return rc;
     },
     KRC_ERROR},
    {"GetDisplayOrder",
     [](CKTranDB& db, const char* id, bool& b) {
         unsigned short o = 77;
         int rc = db.GetDisplayOrder(id, o);
         b = o == 77;
         return rc;
     },
     KRC_ERROR},
    {"GetFieldName",
     [](CKTranDB& db, const char* id, bool& b) {
         const char* kPreset = "preset";
         // The marker is an address here, so b stays true only if the pointer itself was left
         // alone; a different pointer to equal text would count as written.
         const char* p = kPreset;
         int rc = db.GetFieldName(id, p);
         b = p == kPreset;
         return rc;
     },
     KRC_ERROR},
    {"IsMandatoryField",
     [](CKTranDB& db, const char* id, bool& b) {
         // There is no out-parameter to watch, so b is set to true outright to satisfy the check
         // shared by all rows.
         b = true;
         return db.IsMandatoryField(id);
     },
     0},
    {"IsMappedField",
     [](CKTranDB& db, const char* id, bool& b) {
         b = true;
         return db.IsMappedField(id);
     },
     0},
};

// Runs every target against every query. A field that cannot be found must set
// KERR_FIELD_NOT_FOUND, leave the out-parameter alone and log nothing, whether the id is unknown,
// null, or asked of a database that has no map at all.
TEST_F(FieldQueriesTest, UnknownOrNullIdIsNotFoundWithoutMessage)
{
    Define({{"id", "Name", KFT_STRING, 0x1, 0}});
    m_pDB->Close();
    CKTranDB withoutMap(0, nullptr, 0);
    struct Target {
        const char* pszWhat;
        CKTranDB* pDB;
        const char* pszId;
    };
    // The schema does hold "id", so the row asking for "ID" shows that ids are matched by exact
    // letter case. The last row asks for "id" too, but of the database without a map.
    const Target targets[] = {{"unknown id", m_pDB, "missing"},
                              {"id in other letter case", m_pDB, "ID"},
                              {"null id", m_pDB, nullptr},
                              {"database without map", &withoutMap, "id"}};
    for (const Target& t : targets) {
        for (const QueryCase& q : kQueries) {
            SCOPED_TRACE(std::string(t.pszWhat) + " / " + q.pszName);
            LogCapture log;
            // Cleared for each pair, since otherwise the code left by the previous query would
            // satisfy the check below even if this one set nothing.
            SetLastKestError(0);
            bool bUntouched = false;
            EXPECT_EQ(q.fnAsk(*t.pDB, t.pszId, bUntouched), q.nFailResult);
            EXPECT_EQ(GetLastKestError(), KERR_FIELD_NOT_FOUND);
            EXPECT_TRUE(bUntouched);
            EXPECT_TRUE(log.Entries().empty());
        }
    }
}

// Both questions read the one lowest bit, which is also the lowest bit of
// the field code.
TEST_F(FieldQueriesTest, MandatoryAndMappedTestTheLowestBit)
{
    struct Case {
        const char* pszId;
        unsigned long dwFlags;
        int nExpected;
    };
    // The expected answer is exactly 0 or 1, not just any nonzero value. 0x3 and 0x2FF are odd and
    // give 1; 0x2 is even and gives 0, and so does 0xFFFFFFFE, which has all 32 bits set but the
    // lowest.
    const Case cases[] = {{"three", 0x00000003, 1}, {"two", 0x00000002, 0}, {"oddcode", 0x000002FF, 1},
                          {"high", 0xFFFFFFFE, 0}};
    for (const Case& c : cases)
        Define({{c.pszId, "N", KFT_INTEGER, c.dwFlags, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszId);
        EXPECT_EQ(m_pDB->IsMandatoryField(c.pszId), c.nExpected);
        EXPECT_EQ(m_pDB->IsMappedField(c.pszId), c.nExpected);
    }
}

constexpr unsigned long DF = KFF_DEFAULT_FILTER;

struct FilterCase {
    const char* pszWhat;
    // Added to a new database in this order.
    std::vector<FieldDef> schema;
    KFIELDTYPE eWanted;
    const char* pszExpected;   // null: none qualifies
};

// A wanted date or time is also served by a date-time field, but not the other way round. In the
// first two rows both fields qualify, so "dt" is right only because the walk reaches it first. The
// rows with 0x0FFFFFFF set all the low 28 bits and still find nothing, so no other flag stands in
// for the default filter flag; DF | 0x5 shows that extra bits do no harm.
const FilterCase kFilterCases[] = {
    {"a date-time field coming first serves a date", {{"dt", "", KFT_DATETIME, DF, 0}, {"d", "", KFT_DATE, DF, 0}},
     KFT_DATE, "dt"},
    {"a date-time field coming first serves a time", {{"dt", "", KFT_DATETIME, DF, 0}, {"t", "", KFT_TIME, DF, 0}},
     KFT_TIME, "dt"},
    {"a date field does not serve a date-time", {{"d", "", KFT_DATE, DF, 0}, {"dt", "", KFT_DATETIME, DF, 0}},
     KFT_DATETIME, "dt"},
    {"a time field does not serve a date", {{"t", "", KFT_TIME, DF, 0}}, KFT_DATE, nullptr},
    {"a field without the flag never qualifies",
     {{"plain", "", KFT_DATE, 0x0FFFFFFF, 0}, {"dt", "", KFT_DATETIME, 0x0FFFFFFF, 0}}, KFT_DATE, nullptr},
    {"other types must match exactly", {{"i", "", KFT_INTEGER, DF, 0}, {"s", "", KFT_STRING, DF | 0x5, 0}},
     KFT_STRING, "s"},
    {"an empty schema has none", {}, KFT_STRING, nullptr},
};

TEST(FieldDefaultFilter, FirstQualifyingFieldInMapOrder)
{
    for (const FilterCase& c : kFilterCases) {
        SCOPED_TRACE(c.pszWhat);
        CKTranDB* pDB = nullptr;
        // Each case has its own database, so fields of earlier cases cannot answer for it; it is
        // released at the end of the loop body.
        ASSERT_EQ(AllocCKTranDB(pDB, 0, 0), KRC_OK);
        pDB->Open();
        for (const FieldDef& d : c.schema)
            ASSERT_EQ(pDB->AddField(d.pszId, d.pszName, d.eType, d.dwFlags, d.wOrder), KRC_OK);
        pDB->Close();   // the search does not need an open database

        LogCapture log;
        CString strId = "stale";
        if (c.pszExpected != nullptr) {
            EXPECT_EQ(pDB->GetDefaultFilterField(c.eWanted, strId), KRC_OK);
            EXPECT_EQ(strId, c.pszExpected);
            EXPECT_TRUE(log.Entries().empty());
        } else {
            // A failed search empties the output string, so "stale" must be gone. The single-field
            // queries differ: they leave their out-parameter as it was and log nothing, while this
            // search logs one message.
            EXPECT_EQ(pDB->GetDefaultFilterField(c.eWanted, strId), KRC_ERROR);
            EXPECT_EQ(GetLastKestError(), KERR_FIELD_NOT_FOUND);
            EXPECT_TRUE(strId.IsEmpty());
            EXPECT_EQ(log.Texts(1), std::vector<std::string>{
                                        "CKTranDB::GetDefaultFilterField : Default filter field not available\n"});
        }
        FreeCKTranDB(pDB);
    }
}

// A field matches when all bits of the mask are set in its flags, and the first match wins. Other
// bits in the flags do not matter.
TEST_F(FieldQueriesTest, FieldIdIsABitTestOverTheWholeFlagsWord)
{
    Define({{"plain", "", KFT_INTEGER, 0x00000002, 0},
            {"multi", "", KFT_INTEGER, KFF_DEFAULT_FILTER | KFF_NO_COMPARE | KFF_MANDATORY, 0},
            {"code", "", KFT_INTEGER, 0x000002FF, 0}});
    m_pDB->Close();
    struct Case {
        unsigned long dwMask;
        const char* pszExpected;
    };
    // 0x2 is set in both "plain" and "code", and "plain" comes first. KFF_NO_COMPARE | 0x2 finds
    // nothing although each part alone finds a field, because no single field has both. The last
    // two masks need an unsigned long wider than 32 bits, as on 64-bit Linux.
    const Case cases[] = {{KFF_NO_COMPARE, "multi"},
                          {0x02C7, "code"},   // every bit of 0x02C7 is set in 0x02FF
                          {0, "plain"},       // an empty mask takes the first field
                          {0x2, "plain"},
                          {KFF_MANDATORY, "multi"},
                          {KFF_NO_COMPARE | 0x2, nullptr},
                          {0x00010000, nullptr},
                          // Stored flags have 32 bits: a mask bit above them
                          // is set in no field, alone or with others.
                          {1ul << 32, nullptr},
                          {(1ul << 40) | 0x2, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dwMask);
        LogCapture log;
        CString strId = "stale";
        if (c.pszExpected != nullptr) {
            EXPECT_EQ(m_pDB->GetFieldId(c.dwMask, strId), KRC_OK);
            EXPECT_EQ(strId, c.pszExpected);
        } else {
            EXPECT_EQ(m_pDB->GetFieldId(c.dwMask, strId), KRC_ERROR);
            EXPECT_EQ(GetLastKestError(), KERR_FIELD_NOT_FOUND);
            EXPECT_TRUE(strId.IsEmpty());
            CString strExpected;
            // The message shows only the low 32 bits of the mask, hence the cast: 1ul << 32 is
            // logged as 0x0, and (1ul << 40) | 0x2 as 0x2.
            strExpected.Format("CKTranDB::GetFieldId : No field found with field flag : 0x%X\n",
                               static_cast<unsigned>(c.dwMask));
            EXPECT_EQ(log.Texts(1), std::vector<std::string>{strExpected.GetString()});
        }
    }
    // The same failure once more against a literal text, so that the wording and the hexadecimal
    // form are not checked only through CString::Format.
    LogCapture log;
    CString strId;
    EXPECT_EQ(m_pDB->GetFieldId(0x10000, strId), KRC_ERROR);
    EXPECT_EQ(log.Texts(1), std::vector<std::string>{"CKTranDB::GetFieldId : No field found with field flag : 0x10000\n"});
}

TEST_F(FieldQueriesTest, TemplateMapIsHandedOutOnlyWhileOpen)
{
    const CMapStringToPtr* pMap = nullptr;
    ASSERT_EQ(m_pDB->GetFieldTemplateMap(pMap), KRC_OK);
    // The caller gets the database's own map and not a copy, so changes to the schema show through
    // this pointer.
    EXPECT_EQ(pMap, DB::FieldMap(*m_pDB));

    m_pDB->Close();
    LogCapture log;
    // An address that is neither null nor the map, so a call that wrote either one on failure
    // would be caught. It is only compared, never dereferenced.
    const CMapStringToPtr* pUntouched = pMap + 1;
    const CMapStringToPtr* pOut = pUntouched;
    EXPECT_EQ(m_pDB->GetFieldTemplateMap(pOut), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_DB_NOT_OPEN);
    EXPECT_EQ(pOut, pUntouched);
    EXPECT_EQ(log.Texts(1), std::vector<std::string>{"CKTranDB - TranDB is not open\n"});
}

TEST(FieldQueriesWithoutMap, EveryOperationIsSafe)
{
    CKTranDB db(0, nullptr, 1);
    // Opened so that a missing map, and not a closed database, decides the results below.
    db.Open();
    EXPECT_EQ(db.GetFieldCount(), 0);
    // Any pointer the call must overwrite.
    int nSentinel = 0;
    const CMapStringToPtr* pMap = reinterpret_cast<const CMapStringToPtr*>(&nSentinel);
    // Success with a null map: a caller has to check the pointer as well as the return code.
    EXPECT_EQ(db.GetFieldTemplateMap(pMap), KRC_OK);
    EXPECT_EQ(pMap, nullptr);
    CString strId;
    EXPECT_EQ(db.GetDefaultFilterField(KFT_DATE, strId), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_FIELD_NOT_FOUND);
    // An empty mask matches any field, as the bit test above shows, so failing here means there
    // was no field to walk.
    EXPECT_EQ(db.GetFieldId(0, strId), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_FIELD_NOT_FOUND);
    EXPECT_EQ(db.AddField("id", "Name", KFT_STRING, 0, 0), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_NOT_SUPPORTED);
    EXPECT_EQ(db.PrintSelf(), KRC_OK);
}

// A found id longer than a CString holds inside itself needs memory.
TEST_F(FieldQueriesTest, LowMemoryWhileCopyingTheFoundIdIsReported)
{
    const std::string strLong(60, 'q');
    // This one field satisfies both searches, by its date type and by its default filter flag. It
    // is added before any fault is armed, so storing the long id does not fail.
    Define({{strLong.c_str(), "", KFT_DATE, KFF_DEFAULT_FILTER, 0}});
    struct Case {
        const char* pszMessage;
        std::function<KRETURNCODE(CKTranDB&, CString&)> fnSearch;
    };
    const Case cases[] = {
        {"CKTranDB::GetDefaultFilterField : Low memory. Unable to allocate required memory\n",
         [](CKTranDB& db, CString& s) { return db.GetDefaultFilterField(KFT_DATE, s); }},
        {"CKTranDB::GetFieldId : Low memory. Unable to allocate required memory\n",
         [](CKTranDB& db, CString& s) { return db.GetFieldId(KFF_DEFAULT_FILTER, s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszMessage);
        FaultGuard guard;
        LogCapture log;
        CString strId;
        // Armed last, after the guard, the log capture and the string exist, so that the single
        // fault is left for the search to meet.
        AfxFaultArmOnce(0, AFX_FAULT_MEMORY);
        EXPECT_EQ(c.fnSearch(*m_pDB, strId), KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), KERR_LOW_MEMORY);
        EXPECT_EQ(log.Texts(1), std::vector<std::string>{c.pszMessage});
        // The fault was good for one use, so the same search now succeeds with the same string:
        // the failure left both the schema and the output string usable.
        EXPECT_EQ(c.fnSearch(*m_pDB, strId), KRC_OK);
        EXPECT_EQ(std::string(strId), strLong);
    }
}

}  // namespace
