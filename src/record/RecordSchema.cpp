// Questions about the schema, answered from the database's field template
// map, and the record's own walk over it.
#include "FieldSlots.h"
#include "KLog.h"
#include "KTranDB.h"

namespace {

// Fetches the entry at pos and advances it; fills the caller's arguments
// when the entry has a template.
KRETURNCODE ReadFieldEntry(const CMapStringToPtr& fieldMap, POSITION& pos, CString& strFieldId, CString& strName,
                           KFIELDTYPE& eType, unsigned long& dwFlags, unsigned short& wDisplayOrder)
{
    // The id is copied before the position moves: a copy that raises leaves
    // the walk where it was.
    POSITION posNext = pos;
    const char* pszKey = nullptr;
    void* pEntry = nullptr;
    fieldMap.GetNextAssoc(posNext, pszKey, pEntry);
    strFieldId = pszKey;
    pos = posNext;
    const tagKTRANFIELDTEMPLATE* pTemplate = static_cast<const tagKTRANFIELDTEMPLATE*>(pEntry);
    if (pTemplate == nullptr)
        return KRC_NODATA;
    if (pTemplate->pszName != nullptr)
        strName = pTemplate->pszName;
    else
        strName.Empty();
    eType = pTemplate->eType;
    dwFlags = pTemplate->dwFlags;
    wDisplayOrder = pTemplate->wDisplayOrder;
    return KRC_OK;
}

}  // namespace

int CKTranRec::GetFieldCount() const { return m_pFieldMap != nullptr ? m_pFieldMap->GetCount() : 0; }

KRETURNCODE CKTranRec::GetFieldTemplateMap(const CMapStringToPtr*& pFieldMap)
{
    pFieldMap = m_pFieldMap;
    return KRC_OK;
}

KRETURNCODE CKTranRec::GetFieldType(const char* pszFieldId, KFIELDTYPE& eType)
{
    const tagKTRANFIELDTEMPLATE* pTemplate = KFindFieldTemplate(m_pFieldMap, pszFieldId);
    if (pTemplate == nullptr)
        return KFieldNotFound();
    eType = pTemplate->eType;
    return KRC_OK;
}

KRETURNCODE CKTranRec::GetFieldName(const char* pszFieldId, const char*& pszName)
{
    const tagKTRANFIELDTEMPLATE* pTemplate = KFindFieldTemplate(m_pFieldMap, pszFieldId);
    if (pTemplate == nullptr)
        return KFieldNotFound();
    pszName = pTemplate->pszName;
    return KRC_OK;
}

KRETURNCODE CKTranRec::GetFirstFieldInfo(CString& strFieldId, CString& strName, KFIELDTYPE& eType,
                                         unsigned long& dwFlags, unsigned short& wDisplayOrder)
{
    if (m_pFieldMap == nullptr)
        return KFail(KERR_DB_CORRUPT, "CKTranRec::GetFirstFieldInfo : Database is corrupted\n");
    m_posFieldIter = m_pFieldMap->IsEmpty() ? nullptr : m_pFieldMap->GetStartPosition();
    // From here on the first step is any other step; the one reading of an
    // entry stays in GetNextFieldInfo, where every step but the first runs.
    return GetNextFieldInfo(strFieldId, strName, eType, dwFlags, wDisplayOrder);
}

KRETURNCODE CKTranRec::GetNextFieldInfo(CString& strFieldId, CString& strName, KFIELDTYPE& eType,
                                        unsigned long& dwFlags, unsigned short& wDisplayOrder)
{
    if (m_pFieldMap == nullptr)
        return KFail(KERR_DB_CORRUPT, "CKTranRec::GetNextFieldInfo : Database is corrupted\n");
    if (m_posFieldIter == nullptr)
        return KRC_NODATA;
    return ReadFieldEntry(*m_pFieldMap, m_posFieldIter, strFieldId, strName, eType, dwFlags, wDisplayOrder);
}
