// The text of one field of a record, and the names of the field types.
#include "FieldSlots.h"
#include "KFieldTypeText.h"
#include "KLog.h"
#include "KTranDB.h"
#include "ValueText.h"

KRETURNCODE CKTranRec::GetStrData(const char* pszFieldId, CString& strData, int bShortForm)
{
    strData.Empty();
    // Looked up first even for a recurring record: the object is told the
    // field's type.
    const tagKTRANFIELDTEMPLATE* pTemplate = KFindFieldTemplate(m_pFieldMap, pszFieldId);
    if (pTemplate == nullptr)
        return KFieldNotFound();
    if (IsRecurringRecord()) {
        if (m_pRecurring == nullptr)
            return KRec::NoRecurringObject();
        return m_pRecurring->GetStrData(pszFieldId, pTemplate->eType, 0, strData, bShortForm);
    }
    if (!KRec::SlotInside(m_pValues, pTemplate->nIndex))
        return KFail(KERR_DB_CORRUPT, "CKTranRec::GetField : Database is corrupt\n");
    const tagKFIELD* pValue = KRec::SlotValue(*m_pValues, pTemplate->nIndex);
    if (pValue == nullptr)
        return KRC_OK;   // no value renders as no text
    return KRec::RenderValue(pTemplate->eType, *pValue, bShortForm, strData);
}

CString CKTranRec::GetStrFieldType(KFIELDTYPE eType) { return CString(KFieldTypeText(eType)); }
