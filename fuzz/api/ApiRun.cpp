// Setting up a run, the loop over the decoded operations, and the checks
// every operation shares.
#include "ApiRun.h"

#include "FuzzLog.h"
#include "kvUtil.h"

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

// An id of the pool, or the id of one of the database's records.
std::string CApiRun::PickId(int nDb)
{
    const std::uint8_t bPick = m_reader.Byte();
    const CModelDb& model = *m_aDb[nDb].pModel;
    if (bPick >= 0xC0 && model.Count() > 0 && model.Records()[bPick % model.Count()]->bHasId)
        return model.Records()[bPick % model.Count()]->strId;
    return g_apszIds[bPick % kIdCount];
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
