// Questions about the schema: one field by id, searches by attribute, the
// size of the schema and the map itself.
#include "KTranDB.h"

#include "SchemaLookup.h"
#include "KLog.h"

namespace {

// A date or a time can be taken from a field that holds both.
int FitsFilterType(KFIELDTYPE eWanted, KFIELDTYPE eField)
{
    if (eWanted == KFT_DATE || eWanted == KFT_TIME)
        return eField == eWanted || eField == KFT_DATETIME;
    return eField == eWanted;
}

// The id of a search's result goes to the caller; an empty id means none.
KRETURNCODE ReportFoundId(const char* pszFound, CString& strFieldId, const char* pszLowMemory)
{
    try {
        strFieldId = pszFound;
        return KRC_OK;
    } catch (CMemoryException* e) {
        e->Delete();
        return KFail(KERR_LOW_MEMORY, pszLowMemory);
    }
}

}  // namespace

KRETURNCODE CKTranDB::GetFieldType(const char* pszFieldId, KFIELDTYPE& eType)
{
    const tagKTRANFIELDTEMPLATE* pTemplate = KFindFieldTemplate(m_pFieldMap, pszFieldId);
    if (pTemplate == nullptr)
        return KFieldNotFound();
    eType = pTemplate->eType;
    return KRC_OK;
}

KRETURNCODE CKTranDB::GetFieldFlags(const char* pszFieldId, unsigned long& dwFlags)
{
    const tagKTRANFIELDTEMPLATE* pTemplate = KFindFieldTemplate(m_pFieldMap, pszFieldId);
    if (pTemplate == nullptr)
        return KFieldNotFound();
    dwFlags = pTemplate->dwFlags;
    return KRC_OK;
}

KRETURNCODE CKTranDB::GetDisplayOrder(const char* pszFieldId, unsigned short& wDisplayOrder)
{
    const tagKTRANFIELDTEMPLATE* pTemplate = KFindFieldTemplate(m_pFieldMap, pszFieldId);
    if (pTemplate == nullptr)
        return KFieldNotFound();
    wDisplayOrder = pTemplate->wDisplayOrder;
    return KRC_OK;
}

// The template's own name is handed out: it lives as long as the map.
KRETURNCODE CKTranDB::GetFieldName(const char* pszFieldId, const char*& pszName)
{
    const tagKTRANFIELDTEMPLATE* pTemplate = KFindFieldTemplate(m_pFieldMap, pszFieldId);
    if (pTemplate == nullptr)
        return KFieldNotFound();
    pszName = pTemplate->pszName;
    return KRC_OK;
}

KRETURNCODE CKTranDB::GetDefaultFilterField(KFIELDTYPE eType, CString& strFieldId)
{
    const char* pszFound = KFindFirstField(m_pFieldMap, [eType](const tagKTRANFIELDTEMPLATE& t) {
        return (t.dwFlags & KFF_DEFAULT_FILTER) != 0 && FitsFilterType(eType, t.eType);
    });
    if (pszFound == nullptr) {
        strFieldId.Empty();
        return KFail(KERR_FIELD_NOT_FOUND, "CKTranDB::GetDefaultFilterField : Default filter field not available\n");
    }
    return ReportFoundId(pszFound, strFieldId,
                         "CKTranDB::GetDefaultFilterField : Low memory. Unable to allocate required memory\n");
}

// A bit test over the whole flags word: the field code takes part like any
// other bits, so this is not a search for a code.
KRETURNCODE CKTranDB::GetFieldId(unsigned long dwMask, CString& strFieldId)
{
    const std::uint32_t dwMask32 = static_cast<std::uint32_t>(dwMask);
    // Stored flags have 32 bits, so a mask bit above them is set in no field.
    const char* pszFound = nullptr;
    if (dwMask32 == dwMask) {
        pszFound = KFindFirstField(m_pFieldMap, [dwMask32](const tagKTRANFIELDTEMPLATE& t) {
            return (t.dwFlags & dwMask32) == dwMask32;
        });
    }
    if (pszFound == nullptr) {
        strFieldId.Empty();
        return KFail(KERR_FIELD_NOT_FOUND, "CKTranDB::GetFieldId : No field found with field flag : 0x%X\n",
                     static_cast<unsigned>(dwMask32));
    }
    return ReportFoundId(pszFound, strFieldId, "CKTranDB::GetFieldId : Low memory. Unable to allocate required memory\n");
}

// Both questions test the one bit; it is also the lowest bit of the field
// code, so every field with an odd code answers yes.
int CKTranDB::IsMandatoryField(const char* pszFieldId)
{
    unsigned long dwFlags = 0;
    if (GetFieldFlags(pszFieldId, dwFlags) != KRC_OK)
        return 0;
    return (dwFlags & KFF_MANDATORY) != 0 ? 1 : 0;
}

int CKTranDB::IsMappedField(const char* pszFieldId)
{
    return IsMandatoryField(pszFieldId);
}

int CKTranDB::GetFieldCount()
{
    return m_pFieldMap != nullptr ? m_pFieldMap->GetCount() : 0;
}

KRETURNCODE CKTranDB::GetFieldTemplateMap(const CMapStringToPtr*& pFieldMap)
{
    if (!m_bOpen)
        return KRefuseClosedDb();
    pFieldMap = m_pFieldMap;
    return KRC_OK;
}
