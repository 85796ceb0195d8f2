// Creation and release of the database's containers and field templates.
#include "KTranDB.h"

#include "CheckedRelease.h"
#include "KLog.h"
#include "database/match/MatchIndex.h"
#include "KTemplateMap.h"

namespace {

// Every container of the database grows ten entries at a time.
constexpr int g_nBlockSize = 10;

}  // namespace

// Only running out of memory is reported here; any other fault of the class
// library goes on to whoever builds the database. A container created before
// the failure stays in its member so that the caller can release it.
KRETURNCODE CKTranDB::AllocKDB()
{
    try {
        m_pRecordList = new CPtrList(g_nBlockSize);
        m_pSortedList = new CPtrList(g_nBlockSize);
        m_pRecordIdMap = new CMapStringToPtr(g_nBlockSize);
        return KRC_OK;
    } catch (CMemoryException* e) {
        e->Delete();
        return KFail(KERR_LOW_MEMORY, "AllocKDB : Low memory. Unable to allocate required memory\n");
    }
}

// The records are destroyed unguarded; each of the three container releases
// is guarded on its own so that one fault still lets the others go.
KRETURNCODE CKTranDB::FreeKDB()
{
    // Every record goes, so the match index goes first: unlinking each
    // record from its chain as it is deleted would touch a random bucket
    // per record for an index that nobody asks again.
    if (m_pMatchIndex != nullptr)
        m_pMatchIndex->Drop();
    if (m_pRecordList != nullptr) {
        POSITION pos = m_pRecordList->GetHeadPosition();
        while (pos != nullptr) {
            CKTranRec* pRecord = static_cast<CKTranRec*>(m_pRecordList->GetNext(pos));
            delete pRecord;
        }
        m_pRecordList->RemoveAll();
    }
    if (m_pSortedList != nullptr)
        m_pSortedList->RemoveAll();
    m_SortedNodes.RemoveAll();
    if (m_pRecordIdMap != nullptr)
        m_pRecordIdMap->RemoveAll();

    int bFault = KReleaseFaulted(m_pRecordList);
    bFault |= KReleaseFaulted(m_pSortedList);
    bFault |= KReleaseFaulted(m_pRecordIdMap);
    if (bFault)
        return KFail(KERR_BAD_POINTER, "FreeKDB : Trying to delete invalid pointer\n");
    return KRC_OK;
}

KRETURNCODE CKTranDB::AllocFieldMap()
{
    try {
        m_pFieldMap = new CMapStringToPtr(g_nBlockSize);
        return KRC_OK;
    } catch (CMemoryException* e) {
        e->Delete();
        return KFail(KERR_LOW_MEMORY, "AllocFieldTemplateMap : Low memory. Unable to allocate required memory\n");
    } catch (CException* e) {
        e->Delete();
        return KFail(KERR_UNKNOWN, "AllocFieldTemplateMap : Unknown error\n");
    }
}

// The entries keep their (released) templates until the map is emptied, so
// the walk never changes the map it walks.
KRETURNCODE CKTranDB::FreeFieldMap()
{
    if (m_pFieldMap == nullptr)
        return KRC_OK;
    POSITION pos = m_pFieldMap->GetStartPosition();
    while (pos != nullptr) {
        const char* pszKey = nullptr;
        tagKTRANFIELDTEMPLATE* pTemplate = KNextTemplate(*m_pFieldMap, pos, pszKey);
        if (pTemplate != nullptr)
            FreeFieldTemplate(pTemplate);
    }
    m_pFieldMap->RemoveAll();
    if (KReleaseFaulted(m_pFieldMap))
        return KFail(KERR_BAD_POINTER, "FreeFieldMap : Trying to delete invalid pointer\n");
    return KRC_OK;
}

// The caller fills the type, flags and display order; the name and the slot
// are marked as not yet given.
KRETURNCODE CKTranDB::AllocFieldTemplate(tagKTRANFIELDTEMPLATE*& pTemplate)
{
    try {
        tagKTRANFIELDTEMPLATE* pNew = AfxNew<tagKTRANFIELDTEMPLATE>();
        pNew->pszName = nullptr;
        pNew->nIndex = -1;
        pTemplate = pNew;
        return KRC_OK;
    } catch (CMemoryException* e) {
        e->Delete();
        return KFail(KERR_LOW_MEMORY, "AllocFieldTemplate : Low memory. Unable to allocate required memory\n");
    } catch (CException* e) {
        e->Delete();
        return KFail(KERR_UNKNOWN, "AllocFieldTemplate : Unknown error\n");
    }
}

KRETURNCODE CKTranDB::FreeFieldTemplate(tagKTRANFIELDTEMPLATE*& pTemplate)
{
    if (pTemplate->pszName != nullptr)
        FreeKestString(pTemplate->pszName);
    try {
        AfxDeleteChecked(pTemplate);
        return KRC_OK;
    } catch (CException* e) {
        e->Delete();
        pTemplate = nullptr;
        return KFail(KERR_BAD_POINTER, "FreeFieldTemplate : Trying to delete invalid pointer\n");
    }
}
