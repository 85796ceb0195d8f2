// The database object itself: construction, destruction, Open and Close.
#include "KTranDB.h"

#include "KMatchRules.h"
#include "database/match/MatchIndex.h"
#include "afxexcept.h"
#include "kvUtil.h"

namespace {

// Fails construction the way the step that set nCode failed, so that the
// factory reports a fault that was not about memory as what it was.
[[noreturn]] void RaiseLike(unsigned nCode)
{
    if (nCode == KERR_LOW_MEMORY)
        AfxThrowMemoryException();
    AfxThrowException();
}

}  // namespace

// What both constructors do first: the containers, the cursor before the
// (still empty) record list, and the exclusion switch as asked.
void CKTranDB::CreateStore(int bExclusion)
{
    if (AllocKDB() != KRC_OK)
        AfxThrowMemoryException();
    m_posCurrent = m_pRecordList->GetHeadPosition();
    m_bExclusionRequested = bExclusion;
}

// Undoes a construction that raised: no destructor runs for it.
void CKTranDB::ReleaseUnfinished()
{
    FreeKDB();
    CKMatchIndex::Destroy(m_pMatchIndex);
    if (m_bOwnsFieldMap)
        FreeFieldMap();
    m_pFieldMap = nullptr;
}

// A database is handed out only whole: when a container cannot be created,
// the allocation has logged why and construction fails with an exception of
// the kind that stopped it; anything raised later releases what was built
// before it goes on.
CKTranDB::CKTranDB(unsigned long dwApplicationType, int bExclusion)
    : m_dwApplicationType(static_cast<std::uint32_t>(dwApplicationType)), m_pMatchIndex(CKMatchIndex::Create())
{
    try {
        CreateStore(bExclusion);
        m_bOwnsFieldMap = 1;
        if (AllocFieldMap() != KRC_OK)
            RaiseLike(GetLastKestError());
        // The schema is still empty here: the excluded set is built at the
        // first match, once the fields are known.
        if (m_dwApplicationType == g_dwSubjectOnlyType)
            BuildIncludedList(m_IncludedCodes);
    } catch (...) {
        ReleaseUnfinished();
        throw;
    }
}

// The shared map belongs to another database: it is only pointed to, never
// copied, examined or released here.
CKTranDB::CKTranDB(unsigned long dwApplicationType, const CMapStringToPtr* pFieldMap, int bExclusion)
    : m_dwApplicationType(static_cast<std::uint32_t>(dwApplicationType)), m_pMatchIndex(CKMatchIndex::Create())
{
    try {
        CreateStore(bExclusion);
        // The map type of the member is not const only because an owned map
        // is filled through it; a shared map is never written.
        m_pFieldMap = const_cast<CMapStringToPtr*>(pFieldMap);
        // The schema is already there, so the excluded set can be built now.
        // A set that could not be built leaves no database to hand out.
        if (bExclusion != 0 && BuildExcludedList(m_ExcludedCodes) != KRC_OK)
            AfxThrowMemoryException();
        if (m_dwApplicationType == g_dwSubjectOnlyType)
            BuildIncludedList(m_IncludedCodes);
    } catch (...) {
        ReleaseUnfinished();
        throw;
    }
}

CKTranDB::~CKTranDB()
{
    FreeKDB();
    // After the records, which leave the index as they go.
    CKMatchIndex::Destroy(m_pMatchIndex);
    if (m_bOwnsFieldMap)
        FreeFieldMap();
    else
        m_pFieldMap = nullptr;
    m_ExcludedCodes.RemoveAll();
    m_IncludedCodes.RemoveAll();
    m_posCurrent = nullptr;
    m_posPrev = nullptr;
    m_posNext = nullptr;
    m_posFieldIter = nullptr;
    m_bOpen = 0;
}

// A second Open keeps the cursor where the caller left it.
KRETURNCODE CKTranDB::Open()
{
    if (m_bOpen)
        return KRC_OK;
    m_posPrev = nullptr;
    m_posCurrent = nullptr;
    m_posNext = nullptr;
    if (m_pRecordList != nullptr) {
        m_posCurrent = m_pRecordList->GetHeadPosition();
        POSITION pos = m_posCurrent;
        if (pos != nullptr) {
            m_pRecordList->GetNext(pos);
            m_posNext = pos;
        }
    }
    m_bOpen = 1;
    return KRC_OK;
}

// Only the cursor is forgotten: records, schema, code sets and the field
// walk position are found again by the next Open.
KRETURNCODE CKTranDB::Close()
{
    m_posCurrent = nullptr;
    m_posPrev = nullptr;
    m_posNext = nullptr;
    m_bOpen = 0;
    return KRC_OK;
}

std::uint32_t CKTranDB::GetApplicationType()
{
    return m_dwApplicationType;
}
