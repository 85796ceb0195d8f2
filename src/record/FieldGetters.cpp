// Reading field values. A recurring record's values come from its recurring
// object; an ordinary record's from its own slots, handed out by pointer.
#include "FieldSlots.h"
#include "KLog.h"
#include "KTranDB.h"
#include "RecurringCalls.h"

// Each overload first decides whether the record is recurring, then either asks the recurring
// object or looks the field up by id and reads its slot. The generic form reports whatever type
// the field has, while the typed forms pass a wanted type to AskRecurring or GetFieldPtr and copy
// one member out of the cell they get back. Callers must test for KRC_OK before using a typed
// result, because an empty field gives KRC_NODATA and leaves the variable as it was.
KRETURNCODE CKTranRec::GetField(const char* pszFieldId, KFIELDTYPE& eType, const tagKFIELD*& pValue)
{
    if (IsRecurringRecord()) {
        if (m_pRecurring == nullptr)
            return KRec::NoRecurringObject();
        // The object answers straight into the caller's variables.
        return m_pRecurring->GetField(pszFieldId, eType, pValue);
    }
    const tagKTRANFIELDTEMPLATE* pTemplate = KFindFieldTemplate(m_pFieldMap, pszFieldId);
    if (pTemplate == nullptr)
        return KFieldNotFound();
    // The template's index comes from the field map, and a record's value array can be shorter
    // than the schema, so the index is checked before the array is dereferenced.
    if (!KRec::SlotInside(m_pValues, pTemplate->nIndex))
        return KFail(KERR_DB_CORRUPT, "CKTranRec::GetField : Database is corrupt\n");
    // An empty slot has already set the caller's pValue to null by the time KRC_NODATA is
    // returned; eType keeps its old value.
    pValue = KRec::SlotValue(*m_pValues, pTemplate->nIndex);
    if (pValue == nullptr)
        return KRC_NODATA;
    eType = pTemplate->eType;
    return KRC_OK;
}

// No conversion takes place: on an ordinary record, asking for an integer from a KFT_FLOAT field
// fails with KERR_TYPE_MISMATCH.
KRETURNCODE CKTranRec::GetField(const char* pszFieldId, int& nValue)
{
    tagKFIELD* pValue = nullptr;
    const KRETURNCODE rc = IsRecurringRecord() ? KRec::AskRecurring(m_pRecurring, pszFieldId, KFT_INTEGER, pValue)
                                               : GetFieldPtr(pszFieldId, KFT_INTEGER, pValue);
    if (rc == KRC_OK)
        nValue = pValue->nValue;
    return rc;
}

KRETURNCODE CKTranRec::GetField(const char* pszFieldId, double& dValue)
{
    tagKFIELD* pValue = nullptr;
    const KRETURNCODE rc = IsRecurringRecord() ? KRec::AskRecurring(m_pRecurring, pszFieldId, KFT_FLOAT, pValue)
                                               : GetFieldPtr(pszFieldId, KFT_FLOAT, pValue);
    if (rc == KRC_OK)
        dValue = pValue->dValue;
    return rc;
}

KRETURNCODE CKTranRec::GetField(const char* pszFieldId, unsigned char& bValue)
{
    tagKFIELD* pValue = nullptr;
    const KRETURNCODE rc = IsRecurringRecord() ? KRec::AskRecurring(m_pRecurring, pszFieldId, KFT_BOOLEAN, pValue)
                                               : GetFieldPtr(pszFieldId, KFT_BOOLEAN, pValue);
    if (rc == KRC_OK)
        bValue = pValue->bValue;
    return rc;
}

// The caller is not told which of the three types the field has; the generic getter gives that.
KRETURNCODE CKTranRec::GetField(const char* pszFieldId, COleDateTime& dtValue)
{
    // Asking for the date-time type reads dates, times and date-times alike.
    tagKFIELD* pValue = nullptr;
    const KRETURNCODE rc = IsRecurringRecord() ? KRec::AskRecurring(m_pRecurring, pszFieldId, KFT_DATETIME, pValue)
                                               : GetFieldPtr(pszFieldId, KFT_DATETIME, pValue);
    if (rc == KRC_OK)
        dtValue = COleDateTime(pValue->dtValue);
    return rc;
}

KRETURNCODE CKTranRec::GetField(const char* pszFieldId, COleDateTimeSpan& tsValue)
{
    tagKFIELD* pValue = nullptr;
    const KRETURNCODE rc = IsRecurringRecord() ? KRec::AskRecurring(m_pRecurring, pszFieldId, KFT_TIMESPAN, pValue)
                                               : GetFieldPtr(pszFieldId, KFT_TIMESPAN, pValue);
    // The span is rebuilt from the cell's number alone, since a cell holds no status.
    if (rc == KRC_OK)
        tsValue = COleDateTimeSpan(pValue->dtValue);
    return rc;
}

KRETURNCODE CKTranRec::GetField(const char* pszFieldId, const char*& pszValue)
{
    tagKFIELD* pValue = nullptr;
    const KRETURNCODE rc = IsRecurringRecord() ? KRec::AskRecurring(m_pRecurring, pszFieldId, KFT_STRING, pValue)
                                               : GetFieldPtr(pszFieldId, KFT_STRING, pValue);
    // Only the pointer is copied. For an ordinary record the text belongs to the field's slot, and
    // the next write to that field replaces it, so a caller that needs it longer must copy it.
    if (rc == KRC_OK)
        pszValue = pValue->pszValue;
    return rc;
}

KRETURNCODE CKTranRec::GetField(const char* pszFieldId, const unsigned char*& pbValue)
{
    tagKFIELD* pValue = nullptr;
    const KRETURNCODE rc = IsRecurringRecord() ? KRec::AskRecurring(m_pRecurring, pszFieldId, KFT_BINARY, pValue)
                                               : GetFieldPtr(pszFieldId, KFT_BINARY, pValue);
    // The block is lent on the same terms as a string, and no length comes with it.
    if (rc == KRC_OK)
        pbValue = pValue->pbValue;
    return rc;
}
