// Drives one or two databases through the public API with operations
// decoded from the fuzz input, and holds every answer against the reference
// model (ModelDb). An operation may run with an allocation or release fault
// armed; when the fault was hit, its outcome is uncertain, so only the
// invariants are checked (ResyncDb) and the model takes over what the
// module now holds.
//
// Input: one header byte (application types, exclusion switches, second
// database, sort-field priming), then operations of one byte each (low five
// bits: the operation, high bit: the database) followed by their arguments.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "KTranDB.h"
#include "LogCapture.h"
#include "ModelDb.h"
#include "OpReader.h"
#include "RealChecks.h"
#include "afxfault.h"
#include "kvUtil.h"

namespace {

// Enough records for long walks and real sorting, few enough that the
// quadratic parts (the model's exchange sort, matching) stay fast.
constexpr int kMaxRecords = 40;
constexpr std::size_t kMaxOps = 400;

enum EOp {
    kAddGiven, kAddGenerated, kCopy, kDeleteCurrent, kDeleteAll, kMoveFirst, kMoveLast, kMoveNext, kMovePrev,
    kGoTo, kCurrent, kSet, kGet, kSetStatus, kMatch, kBeginLoop, kEndLoop, kOpen, kClose, kArmFault, kFullCheck,
    kDump, kSetId, kOpCount
};

const char* const g_apszOpNames[kOpCount] = {
    "AddNew(id)", "AddNew", "CopyRecord", "DeleteCurrentRecord", "DeleteAllRecords", "MoveFirst", "MoveLast",
    "MoveNext", "MovePrev", "GoToRecord", "GetCurrentRecord", "SetField", "GetField", "SetRecordStatus",
    "GetMatchingRecord", "BeginRecStatusSortLoop", "EndRecStatusSortLoop", "Open", "Close", "fault", "full check",
    "PrintSelf", "SetRecordId"};

// A small pool of ids, so that duplicates, case variants, the empty id and
// lookups of deleted records all come up.
const char* const g_apszIds[] = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "R1", ""};
constexpr unsigned kIdCount = sizeof g_apszIds / sizeof g_apszIds[0];

CKTranRec* const kUntouched = reinterpret_cast<CKTranRec*>(0x10);

struct SFault {
    bool bArmed = false;
    bool bOnce = true;
    long nOkBefore = 0;
    int nKind = 0;   // 0 memory, 1 other, 2 release
};

class CApiRun {
public:
    explicit CApiRun(COpReader& reader) : m_reader(reader) {}
    ~CApiRun();

    void Setup();
    void Run();
    void FinalCheck();

private:
    struct SDb {
        CKTranDB* pReal = nullptr;
        std::unique_ptr<CModelDb> pModel;
    };

    // Runs one call, with the pending fault armed if there is one; true when
    // no fault was hit, so that the outcome must be what the model says.
    template <class Call>
    bool RunCall(Call call);
    void Uncertain(int nDb, const SUncertain& uncertain);
    void FullCheck(int nDb, SUncertain uncertain);

    void Check(const char* pszOp, KRETURNCODE rc, CKTranRec* pOut, const SExpect& expected);
    SModelRec* NewModelRecord(CKTranRec* pReal);
    SModelRec* PickRecord(int& nDbOfRecord);
    int TotalRecords() const;
    void Prime(CKTranDB& db);

    void AddRecord(int nDb, bool bGivenId);
    void Copy(int nDb);
    void Delete(int nDb, bool bAll);
    void Move(int nDb, EOp eOp);
    void GoTo(int nDb);
    void Set();
    void Get();
    void SetStatus();
    void Match(int nDb);
    void StatusLoop(int nDb, bool bBegin);
    void CheckWalkAfterFaultedBegin(int nDb, bool bSort);
    void OpenClose(int nDb, bool bOpen);
    void ArmFault();
    void Dump(int nDb);
    void SetId();
    std::string PickId(int nDb);

    COpReader& m_reader;
    SDb m_aDb[2];
    int m_nDbCount = 1;
    SFault m_fault;
    std::vector<std::unique_ptr<SModelRec>> m_pool;
    EOp m_eOp = kOpCount;
};

CApiRun::~CApiRun()
{
    AfxFaultDisarm();
    // The second database shares the first one's field map, so it goes first.
    for (int nDb = m_nDbCount - 1; nDb >= 0; --nDb)
        if (m_aDb[nDb].pReal != nullptr)
            FUZZ_CHECK(FreeCKTranDB(m_aDb[nDb].pReal) == KRC_OK && m_aDb[nDb].pReal == nullptr, "FreeCKTranDB failed");
}

// One search for the sort fields on a database with records, so that the
// search itself is never cut short by a fault: a search that stopped half
// way would change the sort order for good, which the model cannot know.
void CApiRun::Prime(CKTranDB& db)
{
    CKTranRec* pRecord = nullptr;
    FUZZ_CHECK(db.AddNew(pRecord) == KRC_OK && db.AddNew(pRecord) == KRC_OK, "priming: AddNew failed");
    db.BeginRecStatusSortLoop(1);
    db.EndRecStatusSortLoop();
    FUZZ_CHECK(db.DeleteAllRecords() == KRC_OK, "priming: DeleteAllRecords failed");
}

void CApiRun::Setup()
{
    static const unsigned kAppTypes[] = {1, 2, 3, 20};
    const std::uint8_t bHeader = m_reader.Byte();
    const unsigned nAppA = kAppTypes[bHeader & 3];
    const unsigned nAppB = kAppTypes[(bHeader >> 3) & 3];
    const bool bExclusionA = (bHeader & 4) != 0;
    const bool bExclusionB = (bHeader & 0x20) != 0;
    const bool bPrime = (bHeader & 0x40) == 0;
    m_nDbCount = (bHeader & 0x80) == 0 ? 2 : 1;

    FUZZ_CHECK(AllocCKTranDB(m_aDb[0].pReal, nAppA, bExclusionA ? 1 : 0) == KRC_OK, "AllocCKTranDB failed");
    CKTranDB& dbA = *m_aDb[0].pReal;
    FUZZ_CHECK(dbA.Open() == KRC_OK, "Open failed");
    for (std::size_t nField = 0; nField < kFuzzFieldCount; ++nField) {
        const SFuzzField& field = g_aFuzzFields[nField];
        FUZZ_CHECK(dbA.AddField(field.pszId, field.pszId, field.eType, field.dwFlags, static_cast<unsigned short>(nField)) == KRC_OK,
                   "AddField(%s) failed", field.pszId);
    }
    m_aDb[0].pModel = std::make_unique<CModelDb>(nAppA, bExclusionA, bPrime);
    if (m_nDbCount == 2) {
        const CMapStringToPtr* pMap = nullptr;
        FUZZ_CHECK(dbA.GetFieldTemplateMap(pMap) == KRC_OK, "GetFieldTemplateMap failed");
        FUZZ_CHECK(AllocCKTranDB(m_aDb[1].pReal, nAppB, pMap, bExclusionB ? 1 : 0) == KRC_OK, "AllocCKTranDB failed");
        FUZZ_CHECK(m_aDb[1].pReal->Open() == KRC_OK, "Open failed");
        m_aDb[1].pModel = std::make_unique<CModelDb>(nAppB, bExclusionB, bPrime);
    }
    if (bPrime)
        for (int nDb = 0; nDb < m_nDbCount; ++nDb)
            Prime(*m_aDb[nDb].pReal);
    StartLogCapture();
}

template <class Call>
bool CApiRun::RunCall(Call call)
{
    const bool bArmed = m_fault.bArmed;
    if (bArmed) {
        const AFX_FAULT eKind = m_fault.nKind == 1 ? AFX_FAULT_OTHER : AFX_FAULT_MEMORY;
        if (m_fault.nKind == 2)
            AfxFaultArmRelease(m_fault.nOkBefore);
        else if (m_fault.bOnce)
            AfxFaultArmOnce(m_fault.nOkBefore, eKind);
        else
            AfxFaultArm(m_fault.nOkBefore, eKind);
        m_fault.bArmed = false;
    }
    bool bThrew = false;
    ClearLog();
    try {
        call();
    } catch (CException* e) {
        e->Delete();
        bThrew = true;
    }
    const long nHits = bArmed ? AfxFaultHits() : 0;
    AfxFaultDisarm();
    FUZZ_CHECK(!bThrew || nHits > 0, "%s raised an exception without a fault", g_apszOpNames[m_eOp]);
    return nHits == 0;
}

void CApiRun::Uncertain(int nDb, const SUncertain& uncertain)
{
    for (int n = 0; n < m_nDbCount; ++n)
        FullCheck(n, n == nDb ? uncertain : SUncertain());
}

// Every id of the pool is read back from the index too: a fault may have
// left an entry under an id that the model does not expect to have one.
void CApiRun::FullCheck(int nDb, SUncertain uncertain)
{
    uncertain.extraIds.insert(std::begin(g_apszIds), std::end(g_apszIds));
    ResyncDb(*m_aDb[nDb].pReal, *m_aDb[nDb].pModel, uncertain, m_pool);
}

void CApiRun::Check(const char* pszOp, KRETURNCODE rc, CKTranRec* pOut, const SExpect& expected)
{
    const unsigned nError = GetLastKestError();
    FUZZ_CHECK(rc == expected.rc && nError == expected.nError, "%s: result %d error 0x%X, model %d error 0x%X", pszOp, rc,
               nError, expected.rc, expected.nError);
    CheckLog(expected.strMessage, pszOp);
    if (expected.bOutWritten)
        FUZZ_CHECK(expected.pOut != nullptr && pOut == expected.pOut->pReal, "%s handed out another record than '%s'", pszOp,
                   expected.pOut != nullptr ? expected.pOut->strId.c_str() : "?");
    else
        FUZZ_CHECK(pOut == kUntouched, "%s wrote its out-parameter with result %d", pszOp, rc);
}

SModelRec* CApiRun::NewModelRecord(CKTranRec* pReal)
{
    FUZZ_CHECK(pReal != nullptr && pReal != kUntouched, "no new record handed out");
    const char* pszId = nullptr;
    FUZZ_CHECK(pReal->GetRecordId(pszId) == KRC_OK && pszId != nullptr, "a new record without an id");
    m_pool.push_back(std::make_unique<SModelRec>());
    m_pool.back()->pReal = pReal;
    m_pool.back()->strId = pszId;
    return m_pool.back().get();
}

int CApiRun::TotalRecords() const
{
    int nTotal = 0;
    for (int nDb = 0; nDb < m_nDbCount; ++nDb)
        nTotal += m_aDb[nDb].pModel->Count();
    return nTotal;
}

// Any record of either database, or null when both are empty.
SModelRec* CApiRun::PickRecord(int& nDbOfRecord)
{
    const unsigned nPick = m_reader.Byte();
    const int nTotal = TotalRecords();
    if (nTotal == 0)
        return nullptr;
    int nIndex = static_cast<int>(nPick % static_cast<unsigned>(nTotal));
    for (nDbOfRecord = 0; nIndex >= m_aDb[nDbOfRecord].pModel->Count(); ++nDbOfRecord)
        nIndex -= m_aDb[nDbOfRecord].pModel->Count();
    return m_aDb[nDbOfRecord].pModel->Records()[nIndex];
}

void CApiRun::AddRecord(int nDb, bool bGivenId)
{
    const char* pszId = g_apszIds[m_reader.Pick(kIdCount)];
    if (TotalRecords() >= kMaxRecords)
        return;
    SDb& db = m_aDb[nDb];
    CKTranRec* pOut = kUntouched;
    KRETURNCODE rc = KRC_OK;
    SetLastKestError(0);
    const bool bCertain = RunCall([&] { rc = bGivenId ? db.pReal->AddNew(pszId, pOut) : db.pReal->AddNew(pOut); });
    if (!bCertain)
        return Uncertain(nDb, MayChange(EChange::kAddOne));
    // A generated id is new by construction; a given one may be taken.
    SExpect expected = db.pModel->RefuseAdd(bGivenId || !db.pModel->IsOpen() ? pszId : "");
    if (!bGivenId && db.pModel->IsOpen())
        expected = SExpect{KRC_OK, 0, true, nullptr};
    FUZZ_CHECK(rc == expected.rc, "%s: result %d error 0x%X, model %d error 0x%X", g_apszOpNames[m_eOp], rc,
               GetLastKestError(), expected.rc, expected.nError);
    if (expected.rc == KRC_OK) {
        SModelRec* pModel = NewModelRecord(pOut);
        FUZZ_CHECK(!db.pModel->HasEntry(pModel->strId), "AddNew gave an id already there");
        expected.pOut = pModel;
        db.pModel->Add(pModel);
    }
    Check(g_apszOpNames[m_eOp], rc, pOut, expected);
}

void CApiRun::Copy(int nDb)
{
    int nSourceDb = 0;
    const SModelRec* pSource = PickRecord(nSourceDb);
    if (pSource == nullptr || TotalRecords() >= kMaxRecords)
        return;
    SDb& db = m_aDb[nDb];
    CKTranRec* pOut = kUntouched;
    KRETURNCODE rc = KRC_OK;
    SetLastKestError(0);
    if (!RunCall([&] { rc = db.pReal->CopyRecord(pSource->pReal, pOut); })) {
        SUncertain uncertain = MayChange(EChange::kAddOne);
        uncertain.pCopySource = pSource;
        return Uncertain(nDb, uncertain);
    }
    if (!db.pModel->IsOpen())
        return Check("CopyRecord", rc, pOut, db.pModel->RefuseAdd(""));
    FUZZ_CHECK(rc == KRC_OK || rc == KRC_NODATA, "CopyRecord: result %d error 0x%X", rc, GetLastKestError());
    SModelRec* pCopy = NewModelRecord(pOut);
    FUZZ_CHECK(!db.pModel->HasEntry(pCopy->strId), "CopyRecord gave an id already there");
    SExpect expected{KRC_OK, 0, true, pCopy};
    // The copy stops at the first field, in schema order, without a value.
    for (std::size_t nField = 0; nField < kFuzzFieldCount && expected.rc == KRC_OK; ++nField) {
        if (pSource->values[nField])
            pCopy->values[nField] = pSource->values[nField];
        else
            expected.rc = KRC_NODATA;
    }
    db.pModel->Add(pCopy);
    Check("CopyRecord", rc, pOut, expected);
    CheckRecordValues(*pCopy->pReal, *pCopy);
}

void CApiRun::Delete(int nDb, bool bAll)
{
    SDb& db = m_aDb[nDb];
    KRETURNCODE rc = KRC_OK;
    SetLastKestError(0);
    if (!RunCall([&] { rc = bAll ? db.pReal->DeleteAllRecords() : db.pReal->DeleteCurrentRecord(); }))
        return Uncertain(nDb, MayChange(bAll ? EChange::kRemoveAll : EChange::kRemoveCurrent));
    Check(g_apszOpNames[m_eOp], rc, kUntouched, bAll ? db.pModel->DeleteAll() : db.pModel->DeleteCurrent());
}

void CApiRun::Move(int nDb, EOp eOp)
{
    SDb& db = m_aDb[nDb];
    CKTranRec* pOut = kUntouched;
    KRETURNCODE rc = KRC_OK;
    SetLastKestError(0);
    const bool bCertain = RunCall([&] {
        switch (eOp) {
        case kMoveFirst: rc = db.pReal->MoveFirst(pOut); break;
        case kMoveLast: rc = db.pReal->MoveLast(pOut); break;
        case kMoveNext: rc = db.pReal->MoveNext(pOut); break;
        case kMovePrev: rc = db.pReal->MovePrev(pOut); break;
        default: rc = db.pReal->GetCurrentRecord(pOut); break;
        }
    });
    if (!bCertain)
        return Uncertain(nDb, {});
    CModelDb& model = *db.pModel;
    switch (eOp) {
    case kMoveFirst: Check("MoveFirst", rc, pOut, model.MoveFirst()); break;
    case kMoveLast: Check("MoveLast", rc, pOut, model.MoveLast()); break;
    case kMoveNext: Check("MoveNext", rc, pOut, model.MoveNext()); break;
    case kMovePrev: Check("MovePrev", rc, pOut, model.MovePrev()); break;
    default: Check("GetCurrentRecord", rc, pOut, model.Current()); break;
    }
}

// An id of the pool, or the id of one of the database's records.
std::string CApiRun::PickId(int nDb)
{
    const std::uint8_t bPick = m_reader.Byte();
    const CModelDb& model = *m_aDb[nDb].pModel;
    if (bPick >= 0xC0 && model.Count() > 0 && model.Records()[bPick % model.Count()]->bHasId)
        return model.Records()[bPick % model.Count()]->strId;
    return g_apszIds[bPick % kIdCount];
}

// Renaming may give a record the id of another: the index then follows the
// entries as they are moved, and the model with it.
void CApiRun::SetId()
{
    int nDb = 0;
    SModelRec* pRecord = PickRecord(nDb);
    const std::string strId = PickId(nDb);
    if (pRecord == nullptr)
        return;
    KRETURNCODE rc = KRC_OK;
    SetLastKestError(0);
    if (!RunCall([&] { rc = pRecord->pReal->SetRecordId(strId.c_str()); })) {
        SUncertain uncertain;
        uncertain.pTouched = pRecord;
        uncertain.bIdTouched = true;
        uncertain.strNewId = strId;
        return Uncertain(nDb, uncertain);
    }
    m_aDb[nDb].pModel->SetRecordId(*pRecord, strId);
    FUZZ_CHECK(rc == KRC_OK && GetLastKestError() == 0, "SetRecordId('%s'): result %d error 0x%X", strId.c_str(), rc,
               GetLastKestError());
    CheckLog("", "SetRecordId");
}

void CApiRun::GoTo(int nDb)
{
    SDb& db = m_aDb[nDb];
    const std::string strId = PickId(nDb);
    CKTranRec* pOut = kUntouched;
    KRETURNCODE rc = KRC_OK;
    SetLastKestError(0);
    if (!RunCall([&] { rc = db.pReal->GoToRecord(strId.c_str(), pOut); }))
        return Uncertain(nDb, {});
    Check("GoToRecord", rc, pOut, db.pModel->GoTo(strId));
}

void CApiRun::Set()
{
    int nDb = 0;
    SModelRec* pRecord = PickRecord(nDb);
    const ESetter eSetter = static_cast<ESetter>(m_reader.Pick(kSetterCount));
    const std::size_t nField = m_reader.Pick(kFuzzFieldCount + 1);
    // The date setter takes a type; the generic one any type, 0 and 10
    // included, which it answers without storing anything.
    KFIELDTYPE eTypeArg = KFT_INTEGER;
    if (eSetter == kSetDate)
        eTypeArg = static_cast<KFIELDTYPE>(m_reader.Pick(10));
    else if (eSetter == kSetGeneric)
        eTypeArg = static_cast<KFIELDTYPE>(m_reader.Pick(11));
    static const KFIELDTYPE aSetterTypes[] = {KFT_INTEGER, KFT_FLOAT,  KFT_BOOLEAN, KFT_DATE,
                                              KFT_TIMESPAN, KFT_STRING, KFT_BINARY,  KFT_INTEGER};
    KFIELDTYPE eSetterType = (eSetter == kSetDate || eSetter == kSetGeneric) ? eTypeArg : aSetterTypes[eSetter];
    const bool bDateType = eSetterType >= KFT_DATE && eSetterType <= KFT_DATETIME;
    const SArgValue arg = DecodeValue(m_reader, eSetter == kSetDate && !bDateType ? KFT_DATE : eSetterType);
    if (pRecord == nullptr)
        return;

    KRETURNCODE rc = KRC_OK;
    SetLastKestError(0);
    const bool bKnown = nField < kFuzzFieldCount;
    SModelValue stored = eSetter == kSetGeneric ? arg.value : arg.Stored();
    if (bKnown)
        stored.eType = g_aFuzzFields[nField].eType;
    if (!RunCall([&] { rc = CallSetter(*pRecord->pReal, nField, eSetter, eTypeArg, arg); })) {
        if (!bKnown)
            return Uncertain(nDb, {});
        SUncertain uncertain;
        uncertain.pTouched = pRecord;
        uncertain.nField = nField;
        uncertain.attempted = stored;
        return Uncertain(nDb, uncertain);
    }

    SExpect expected;
    if (eSetter == kSetGeneric && (eTypeArg < KFT_INTEGER || eTypeArg > KFT_BINARY))
        expected.rc = KRC_NODATA;
    else if (eSetter == kSetDate && !bDateType)
        expected = {KRC_ERROR, KERR_TYPE_MISMATCH, false, nullptr, "SetField : Field types does not match\n"};
    else if (!bKnown)
        expected = {KRC_ERROR, KERR_FIELD_NOT_FOUND};
    else if (g_aFuzzFields[nField].eType != eSetterType)
        expected = {KRC_ERROR, KERR_TYPE_MISMATCH, false, nullptr,
                    "CKTranRec::GetFieldTemplate : Field types does not match\n"};
    else
        pRecord->values[nField] = stored;
    const unsigned nError = GetLastKestError();
    FUZZ_CHECK(rc == expected.rc && nError == expected.nError,
               "setter %d (type %d) of field '%s' of '%s': result %d error 0x%X, model %d error 0x%X", eSetter, eTypeArg,
               FuzzFieldId(nField), pRecord->strId.c_str(), rc, nError, expected.rc, expected.nError);
    CheckLog(expected.strMessage, "SetField");
    CheckRecordValues(*pRecord->pReal, *pRecord);
}

void CApiRun::Get()
{
    int nDb = 0;
    SModelRec* pRecord = PickRecord(nDb);
    const EGetter eGetter = static_cast<EGetter>(m_reader.Pick(kGetterCount));
    const std::size_t nField = m_reader.Pick(kFuzzFieldCount + 1);
    if (pRecord != nullptr)
        CheckGetter(*pRecord->pReal, *pRecord, nField, eGetter);
}

void CApiRun::SetStatus()
{
    int nDb = 0;
    SModelRec* pRecord = PickRecord(nDb);
    const KRECORDSTATUS eStatus = static_cast<KRECORDSTATUS>(m_reader.Pick(6));
    if (pRecord == nullptr)
        return;
    FUZZ_CHECK(pRecord->pReal->SetRecordStatus(eStatus) == KRC_OK, "SetRecordStatus failed");
    pRecord->eStatus = eStatus;
    FUZZ_CHECK(pRecord->pReal->GetRecordStatus() == eStatus, "status does not read back");
}

void CApiRun::Match(int nDb)
{
    int nDbOfRecord = 0;
    const SModelRec* pGiven = PickRecord(nDbOfRecord);
    if (pGiven == nullptr)
        return;
    SDb& db = m_aDb[nDb];
    CKTranRec* pOut = kUntouched;
    KRETURNCODE rc = KRC_OK;
    SetLastKestError(0);
    if (!RunCall([&] { rc = db.pReal->GetMatchingRecord(pGiven->pReal, pOut); }))
        return Uncertain(nDb, {});
    Check("GetMatchingRecord", rc, pOut, db.pModel->Match(*pGiven));
}

void CApiRun::StatusLoop(int nDb, bool bBegin)
{
    SDb& db = m_aDb[nDb];
    const std::uint8_t bFlags = m_reader.Byte();
    const bool bSort = (bFlags & 3) != 0;
    KRETURNCODE rc = KRC_OK;
    if (!RunCall([&] { rc = bBegin ? db.pReal->BeginRecStatusSortLoop(bSort ? 1 : 0) : db.pReal->EndRecStatusSortLoop(); })) {
        if (bBegin)
            CheckWalkAfterFaultedBegin(nDb, bSort);
        return Uncertain(nDb, {});
    }
    FUZZ_CHECK(rc == KRC_OK, "%s gave %d", g_apszOpNames[m_eOp], rc);
    // On a closed database the search for the sort fields reports the
    // refused schema walk, though the walk itself goes on.
    if (!bBegin || db.pModel->IsOpen())
        CheckLog("", g_apszOpNames[m_eOp]);
    if (bBegin)
        db.pModel->BeginStatusLoop(bSort);
    else
        db.pModel->EndStatusLoop();
    // The walk that a caller makes next, checked step by step, so that the
    // order of the status walk is seen without a long sequence of steps.
    if ((bFlags & 4) != 0) {
        Move(nDb, (bFlags & 8) != 0 ? kMoveLast : kMoveFirst);
        for (int nStep = 0; nStep <= db.pModel->Count() && db.pModel->Current().rc == KRC_OK; ++nStep)
            Move(nDb, (bFlags & 8) != 0 ? kMovePrev : kMoveNext);
    }
}

// A status walk that a fault cut short must not leave part of the records
// in the status-ordered list: the walk is then either the whole status walk
// or the plain record-list walk.
void CApiRun::CheckWalkAfterFaultedBegin(int nDb, bool bSort)
{
    SDb& db = m_aDb[nDb];
    if (!db.pModel->IsOpen())
        return;
    CModelDb whole = *db.pModel;
    whole.BeginStatusLoop(bSort);
    const std::vector<SModelRec*>& wanted = whole.Sorted().empty() ? whole.Records() : whole.Sorted();
    const std::vector<CKTranRec*> walked = Walk(*db.pReal, true);
    auto same = [&walked](const std::vector<SModelRec*>& records) {
        if (records.size() != walked.size())
            return false;
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i]->pReal != walked[i])
                return false;
        return true;
    };
    FUZZ_CHECK(same(wanted) || same(db.pModel->Records()),
               "after a faulted BeginRecStatusSortLoop the walk meets %zu records: neither the status walk (%zu) nor "
               "the record list (%zu)", walked.size(), wanted.size(), db.pModel->Records().size());
}

void CApiRun::OpenClose(int nDb, bool bOpen)
{
    SDb& db = m_aDb[nDb];
    KRETURNCODE rc = KRC_OK;
    if (!RunCall([&] { rc = bOpen ? db.pReal->Open() : db.pReal->Close(); }))
        return Uncertain(nDb, {});
    FUZZ_CHECK(rc == KRC_OK, "%s gave %d", g_apszOpNames[m_eOp], rc);
    CheckLog("", g_apszOpNames[m_eOp]);
    if (bOpen)
        db.pModel->Open();
    else
        db.pModel->Close();
}

// The next operation runs with a fault armed: after a few good allocations,
// one or every further allocation fails (either kind), or a release does.
void CApiRun::ArmFault()
{
    const std::uint8_t bMode = m_reader.Byte();
    m_fault.bArmed = true;
    m_fault.nOkBefore = m_reader.Pick(24);
    m_fault.bOnce = (bMode & 1) == 0;
    m_fault.nKind = (bMode >> 1) % 3;
}

void CApiRun::Dump(int nDb)
{
    int nDbOfRecord = 0;
    SModelRec* pRecord = PickRecord(nDbOfRecord);
    const int nRecords = static_cast<int>(m_reader.Pick(4)) - 1;
    const std::size_t nField = m_reader.Pick(kFuzzFieldCount + 1);
    const bool bShort = m_reader.Pick(2) != 0;
    const bool bCertain = RunCall([&] {
        m_aDb[nDb].pReal->PrintSelf(nRecords, nRecords);
        if (pRecord != nullptr) {
            pRecord->pReal->PrintSelf(nRecords);
            CString strText;
            pRecord->pReal->GetStrData(FuzzFieldId(nField), strText, bShort ? 1 : 0);
        }
    });
    if (!bCertain)
        Uncertain(nDb, {});
}

void CApiRun::Run()
{
    for (std::size_t nOp = 0; nOp < kMaxOps && !m_reader.AtEnd(); ++nOp) {
        const std::uint8_t bOp = m_reader.Byte();
        const int nDb = (bOp & 0x80) != 0 && m_nDbCount == 2 ? 1 : 0;
        m_eOp = static_cast<EOp>((bOp & 0x7F) % kOpCount);
        CModelDb& model = *m_aDb[nDb].pModel;
        switch (m_eOp) {
        case kAddGiven: AddRecord(nDb, true); break;
        case kAddGenerated: AddRecord(nDb, false); break;
        case kCopy: Copy(nDb); break;
        case kDeleteCurrent: Delete(nDb, false); break;
        case kDeleteAll: Delete(nDb, true); break;
        case kMoveFirst:
        case kMoveLast:
        case kMoveNext:
        case kMovePrev:
        case kCurrent: Move(nDb, m_eOp); break;
        case kGoTo: GoTo(nDb); break;
        case kSet: Set(); break;
        case kGet: Get(); break;
        case kSetStatus: SetStatus(); break;
        case kMatch: Match(nDb); break;
        case kBeginLoop:
            // Until the sort fields are found, a fault during their search
            // would leave the sort order unknowable; such runs keep faults
            // away from the status walk.
            if (!model.SortFieldsKnown())
                m_fault.bArmed = false;
            StatusLoop(nDb, true);
            break;
        case kEndLoop: StatusLoop(nDb, false); break;
        case kOpen: OpenClose(nDb, true); break;
        case kClose: OpenClose(nDb, false); break;
        case kArmFault: ArmFault(); break;
        case kFullCheck: FullCheck(nDb, {}); break;
        case kDump: Dump(nDb); break;
        case kSetId: SetId(); break;
        default: break;
        }
        for (int n = 0; n < m_nDbCount; ++n)
            CheckCursorQuestions(*m_aDb[n].pReal, *m_aDb[n].pModel, g_apszOpNames[m_eOp]);
    }
}

void CApiRun::FinalCheck()
{
    m_fault.bArmed = false;
    for (int nDb = 0; nDb < m_nDbCount; ++nDb)
        FullCheck(nDb, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    COpReader reader(pData, nSize);
    StopLogCapture();
    {
        CApiRun run(reader);
        run.Setup();
        run.Run();
        run.FinalCheck();
    }
    StopLogCapture();
    return 0;
}
