// The two lookups behind the typed accessors of an ordinary record: one
// finds a value for reading, the other a template for writing.
#include "FieldSlots.h"
#include "KLog.h"
#include "KTranDB.h"

namespace {

// The date getter reads all three date types; every other getter wants its
// own type exactly.
bool ReadableAs(KFIELDTYPE eField, KFIELDTYPE eWanted)
{
    if (eWanted == KFT_DATETIME)
        return eField >= KFT_DATE && eField <= KFT_DATETIME;
    return eField == eWanted;
}

}  // namespace

KRETURNCODE CKTranRec::GetFieldPtr(const char* pszFieldId, KFIELDTYPE eType, tagKFIELD*& pValue)
{
    const tagKTRANFIELDTEMPLATE* pTemplate = KFindFieldTemplate(m_pFieldMap, pszFieldId);
    if (pTemplate == nullptr)
        return KFieldNotFound();
    if (!KRec::SlotInside(m_pValues, pTemplate->nIndex))
        return KFail(KERR_DB_CORRUPT, "CKTranRec::GetFieldPtr : Database is corrupt\n");
    if (!ReadableAs(pTemplate->eType, eType))
        return KFail(KERR_TYPE_MISMATCH, "CKTranRec::GetFieldPtr : Field types does not match\n");
    pValue = KRec::SlotValue(*m_pValues, pTemplate->nIndex);
    return pValue != nullptr ? KRC_OK : KRC_NODATA;
}

KRETURNCODE CKTranRec::GetFieldTemplate(const char* pszFieldId, KFIELDTYPE eType, tagKTRANFIELDTEMPLATE*& pTemplate)
{
    pTemplate = KFindFieldTemplate(m_pFieldMap, pszFieldId);
    if (pTemplate == nullptr)
        return KFieldNotFound();
    // This message has always gone out without a newline; log readers
    // match it as it is.
    if (!KRec::SlotInside(m_pValues, pTemplate->nIndex))
        return KFail(KERR_DB_CORRUPT, "CKTranRec::GetFieldTemplate : Database is corrupt");
    if (pTemplate->eType != eType)
        return KFail(KERR_TYPE_MISMATCH, "CKTranRec::GetFieldTemplate : Field types does not match\n");
    return KRC_OK;
}
