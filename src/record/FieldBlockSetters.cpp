// Writing string and binary field values. These are never changed in
// place: every write makes a new copy.
#include "FieldSlots.h"
#include "KTranDB.h"
#include "RecurringCalls.h"
#include "SlotWrites.h"
#include "kvUtil.h"

KRETURNCODE CKTranRec::SetField(const char* pszFieldId, const char* pszValue)
{
    NoteMatchChange();
    if (IsRecurringRecord())
        return KRec::TellRecurringString(m_pRecurring, pszFieldId, pszValue);
    tagKTRANFIELDTEMPLATE* pTemplate = nullptr;
    KRETURNCODE rc = GetFieldTemplate(pszFieldId, KFT_STRING, pTemplate);
    if (rc != KRC_OK)
        return rc;
    // The copy is made before the old value goes: pszValue may be the text
    // a getter handed out for this very field. The old value goes in any
    // case, so a write that fails leaves the field without a value.
    tagKFIELD* pNew = nullptr;
    rc = AllocKField(pNew, pszValue);
    KRec::StoreReplacing(*m_pValues, pTemplate->nIndex, KFT_STRING, pNew);
    return rc;
}

KRETURNCODE CKTranRec::SetField(const char* pszFieldId, const unsigned char* pbValue)
{
    NoteMatchChange();
    if (IsRecurringRecord())
        return KRec::TellRecurringBinary(m_pRecurring, pszFieldId, pbValue);
    tagKTRANFIELDTEMPLATE* pTemplate = nullptr;
    KRETURNCODE rc = GetFieldTemplate(pszFieldId, KFT_BINARY, pTemplate);
    if (rc != KRC_OK)
        return rc;
    // As for strings: copy first, the block may be this field's own; a
    // failed write leaves the field empty.
    tagKFIELD* pNew = nullptr;
    rc = AllocKField(pNew, pbValue);
    KRec::StoreReplacing(*m_pValues, pTemplate->nIndex, KFT_BINARY, pNew);
    return rc;
}
