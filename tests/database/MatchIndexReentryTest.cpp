// A recurring candidate's comparison runs the caller's object, which may
// change the database in the middle of a match: write a value, delete a
// record, or ask for another match. The index must then answer as the scan
// does, which goes on over the list as the object left it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KRecurring.h"
#include "StoreFixture.h"
#include "TestAccess.h"

using namespace storetest;

namespace {

// Answers every read with one text; runs its action on the first read.
class CActingRecurring : public CKRecurring {
public:
    CActingRecurring(const char* pszText, std::function<void()> fnAction) : m_fnAction(std::move(fnAction))
    {
        m_text.pszValue = pszText;
    }
    KRETURNCODE SetField(const char*, KFIELDTYPE, const tagKFIELD*) override { return KRC_OK; }
    KRETURNCODE GetField(const char*, KFIELDTYPE&, const tagKFIELD*& pValue) override
    {
        if (m_fnAction) {
            std::function<void()> fnAction = std::move(m_fnAction);
            m_fnAction = nullptr;
            fnAction();
        }
        pValue = &m_text;
        return KRC_OK;
    }
    KRETURNCODE PrintSelf() override { return KRC_OK; }
    KRETURNCODE GetStrData(const char*, KFIELDTYPE, int, CString&, int) override { return KRC_OK; }

private:
    std::function<void()> m_fnAction;
    tagKFIELD m_text{};
};

void MakeRecurring(CKTranRec* pRecord, const char* pszText, std::function<void()> fnAction = nullptr)
{
    pRecord->SetRecurRecStatus(1);
    pRecord->SetRecurringObject(new CActingRecurring(pszText, std::move(fnAction)));
}

CKTranRec* Named(CStoreDb& db, const char* pszId, const char* pszName)
{
    CKTranRec* pRecord = db.Add(pszId);
    pRecord->SetField("Name", pszName);
    return pRecord;
}

void DeleteRecord(CKTranDB& db, const char* pszId)
{
    CKTranRec* pAt = nullptr;
    ASSERT_EQ(db.GoToRecord(pszId, pAt), KRC_OK);
    ASSERT_NE(db.DeleteCurrentRecord(), KRC_ERROR);
}

const std::vector<SField> kName = {{"Name", KFT_STRING, 100}};

// One world: the database, a given record of its schema, and what happens
// before the match that is observed.
struct SWorld {
    explicit SWorld(const std::vector<SField>& fields = kName) : db(fields, 1, 1) {}
    CStoreDb db;
    std::unique_ptr<CStoreDb> pOther;
    std::unique_ptr<CKTranRec> pGiven;
};

struct SReentryCase {
    const char* pszName;
    std::function<void(SWorld&)> fnBuild;
    const std::vector<SField>* pFields;
};

// A later plain record is rewritten to the given record's value.
void WriteAhead(SWorld& w)
{
    CKTranRec* p0 = Named(w.db, "r0", "x");
    Named(w.db, "r1", "Jones");
    CKTranRec* p2 = Named(w.db, "r2", "Brown");
    w.pGiven->SetField("Name", "Smith");
    CKTranRec* pMatch = nullptr;
    w.db->GetMatchingRecord(w.pGiven.get(), pMatch);   // builds the index
    MakeRecurring(p0, "Other", [p2] { p2->SetField("Name", "smith"); });
}

// The record that holds the given value is rewritten away from it.
void WriteAway(SWorld& w)
{
    CKTranRec* p0 = Named(w.db, "r0", "x");
    CKTranRec* p1 = Named(w.db, "r1", "Smith");
    Named(w.db, "r2", "S.mith");
    w.pGiven->SetField("Name", "Smith");
    CKTranRec* pMatch = nullptr;
    w.db->GetMatchingRecord(w.pGiven.get(), pMatch);
    MakeRecurring(p0, "Other", [p1] { p1->SetField("Name", "Jones"); });
}

// A record the match has passed is deleted: the loud records after it
// must still be compared.
void DeletePassed(SWorld& w)
{
    CKTranRec* p0 = Named(w.db, "r0", "x");
    CKTranRec* p1 = Named(w.db, "r1", "y");
    CKTranRec* p2 = Named(w.db, "r2", "z");
    w.pGiven->SetField("Name", "Other");
    CKTranRec* pMatch = nullptr;
    w.db->GetMatchingRecord(w.pGiven.get(), pMatch);
    CKTranDB* pDb = &w.db.Db();
    MakeRecurring(p0, "a");
    MakeRecurring(p1, "b", [pDb] { DeleteRecord(*pDb, "r0"); });
    MakeRecurring(p2, "Other");
}

// A record is added at the tail; the scan meets it.
void AddAtTheTail(SWorld& w)
{
    CKTranRec* p0 = Named(w.db, "r0", "x");
    Named(w.db, "r1", "Jones");
    w.pGiven->SetField("Name", "Smith");
    CKTranRec* pMatch = nullptr;
    w.db->GetMatchingRecord(w.pGiven.get(), pMatch);
    CStoreDb* pDb = &w.db;
    MakeRecurring(p0, "Other", [pDb] { Named(*pDb, "r2", "SMITH"); });
}

// Code 711: two empty subjects share a key but are never equal, so every
// record of the bucket is verified and refused.
const std::vector<SField> kSubjectAndCity = {{"Name", KFT_STRING, 711}, {"City", KFT_STRING, 101}};

// Another match, given a record whose own flags leave City out, rebuilds
// the index under the running one; the rebuilt index holds fewer entries
// than the running match's cursor has passed.
void NestedMatch(SWorld& w)
{
    w.pOther = std::make_unique<CStoreDb>(std::vector<SField>{{"Name", KFT_STRING, 711}, {"City", KFT_STRING, 2}}, 1, 1);
    CKTranRec* pOtherGiven = Named(*w.pOther, "o", "x");
    CKTranRec* p0 = Named(w.db, "r0", "x");
    for (const char* pszId : {"d1", "d2", "d3", "r4", "r5"}) {
        CKTranRec* pRecord = Named(w.db, pszId, "");
        pRecord->SetField("City", "");
    }
    w.pGiven->SetField("Name", "");
    w.pGiven->SetField("City", "");
    CKTranRec* pMatch = nullptr;
    w.db->GetMatchingRecord(w.pGiven.get(), pMatch);   // builds the index
    for (const char* pszId : {"d1", "d2", "d3"})
        DeleteRecord(w.db.Db(), pszId);
    CKTranDB* pDb = &w.db.Db();
    MakeRecurring(p0, "y", [pDb, pOtherGiven] {
        CKTranRec* pNested = nullptr;
        pDb->GetMatchingRecord(pOtherGiven, pNested);
    });
}

const SReentryCase kReentryCases[] = {
    {"WriteAhead", WriteAhead, &kName},     {"WriteAway", WriteAway, &kName},
    {"DeletePassed", DeletePassed, &kName}, {"AddAtTheTail", AddAtTheTail, &kName},
    {"NestedMatch", NestedMatch, &kSubjectAndCity},
};

class MatchIndexReentry : public testing::TestWithParam<SReentryCase> {
protected:
    // The answer as an id ("-" for none) with the result code.
    static std::string Answer(bool bIndexed)
    {
        SWorld w(*GetParam().pFields);
        w.pGiven = std::make_unique<CKTranRec>(nullptr, CKTranDBTestAccess::FieldMap(w.db.Db()));
        GetParam().fnBuild(w);
        CKTranRec* pMatch = nullptr;
        const KRETURNCODE rc = bIndexed ? w.db->GetMatchingRecord(w.pGiven.get(), pMatch)
                                        : CKTranDBTestAccess::ScanForMatch(w.db.Db(), w.pGiven.get(), pMatch);
        const char* pszId = nullptr;
        if (rc == KRC_OK)
            pMatch->GetRecordId(pszId);
        return std::to_string(rc) + " " + (pszId != nullptr ? pszId : "-");
    }
};

TEST_P(MatchIndexReentry, AnswersAsTheScan)
{
    EXPECT_EQ(Answer(true), Answer(false));
}

INSTANTIATE_TEST_SUITE_P(Changes, MatchIndexReentry, testing::ValuesIn(kReentryCases),
                         [](const testing::TestParamInfo<SReentryCase>& info) { return info.param.pszName; });

}  // namespace
