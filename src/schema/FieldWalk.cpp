// The database's walk over its schema, on its single position.
#include "KTranDB.h"

#include "SchemaLookup.h"
#include "KLog.h"

namespace {

// Reports the entry at pos and moves pos past it. The caller's strings are
// filled first and the position is committed only afterwards, so a copy
// that runs out of memory leaves the walk where it was.
KRETURNCODE ReportEntry(const CMapStringToPtr& fieldMap, POSITION& posWalk, const char* pszLowMemory,
                        CString& strFieldId, CString& strName, KFIELDTYPE& eType, unsigned long& dwFlags,
                        unsigned short& wDisplayOrder)
{
    POSITION pos = posWalk;
    const char* pszFieldId = nullptr;
    const tagKTRANFIELDTEMPLATE* pTemplate = KNextTemplate(fieldMap, pos, pszFieldId);
    if (pTemplate == nullptr) {
        posWalk = pos;
        return KRC_NODATA;
    }
    try {
        strFieldId = pszFieldId;
        strName = pTemplate->pszName != nullptr ? pTemplate->pszName : "";
    } catch (CMemoryException* e) {
        e->Delete();
        return KFail(KERR_LOW_MEMORY, pszLowMemory);
    }
    eType = pTemplate->eType;
    dwFlags = pTemplate->dwFlags;
    wDisplayOrder = pTemplate->wDisplayOrder;
    posWalk = pos;
    return KRC_OK;
}

}  // namespace

KRETURNCODE CKTranDB::GetFirstFieldInfo(CString& strFieldId, CString& strName, KFIELDTYPE& eType,
                                        unsigned long& dwFlags, unsigned short& wDisplayOrder)
{
    if (!m_bOpen)
        return KRefuseClosedDb();
    if (m_pFieldMap == nullptr)
        return KRC_NODATA;
    if (m_pFieldMap->IsEmpty()) {
        m_posFieldIter = nullptr;
        return KRC_NODATA;
    }
    POSITION pos = m_pFieldMap->GetStartPosition();
    const KRETURNCODE rc =
        ReportEntry(*m_pFieldMap, pos, "CKTranDB::GetFirstFieldInfo : Low memory. Unable to allocate required memory\n",
                    strFieldId, strName, eType, dwFlags, wDisplayOrder);
    if (rc != KRC_ERROR)
        m_posFieldIter = pos;
    return rc;
}

// The map enumerates in insertion order and its positions survive
// insertions, so a walk that has not yet passed its last entry also meets
// fields added meanwhile, each once. Once it has reported the last entry it
// stays at the end until a new walk starts.
KRETURNCODE CKTranDB::GetNextFieldInfo(CString& strFieldId, CString& strName, KFIELDTYPE& eType,
                                       unsigned long& dwFlags, unsigned short& wDisplayOrder)
{
    if (!m_bOpen)
        return KRefuseClosedDb();
    if (m_pFieldMap == nullptr || m_posFieldIter == nullptr)
        return KRC_NODATA;
    return ReportEntry(*m_pFieldMap, m_posFieldIter,
                       "CKTranDB::GetNextFieldInfo : Low memory. Unable to allocate required memory\n", strFieldId,
                       strName, eType, dwFlags, wDisplayOrder);
}
