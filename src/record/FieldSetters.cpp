// Writing scalar field values, and the generic setter that dispatches on
// the caller's type. A recurring record passes every write to its object.
#include "FieldSlots.h"
#include "KLog.h"
#include "KTranDB.h"
#include "RecurringCalls.h"
#include "SlotWrites.h"

namespace {

// The 32-bit word of an integer or a boolean, zero-extended.
tagKFIELD WordCell(std::int32_t nWord)
{
    tagKFIELD cell = KRec::ZeroCell();
    cell.nValue = nWord;
    return cell;
}

tagKFIELD DoubleCell(double dValue)
{
    tagKFIELD cell = KRec::ZeroCell();
    cell.dValue = dValue;
    return cell;
}

}  // namespace

KRETURNCODE CKTranRec::SetField(const char* pszFieldId, KFIELDTYPE eType, const tagKFIELD& value)
{
    NoteMatchChange();
    // The object gets the caller's own type and cell, unchecked.
    if (IsRecurringRecord())
        return KRec::TellRecurring(m_pRecurring, pszFieldId, eType, value);
    switch (eType) {
    case KFT_INTEGER: return SetField(pszFieldId, static_cast<int>(value.nValue));
    case KFT_FLOAT: return SetField(pszFieldId, value.dValue);
    case KFT_BOOLEAN: return SetField(pszFieldId, value.bValue);
    case KFT_STRING: return SetField(pszFieldId, value.pszValue);
    case KFT_DATE:
    case KFT_TIME:
    case KFT_DATETIME: return SetField(pszFieldId, COleDateTime(value.dtValue), eType);
    case KFT_TIMESPAN: return SetField(pszFieldId, COleDateTimeSpan(value.dtValue));
    case KFT_BINARY: return SetField(pszFieldId, value.pbValue);
    }
    // Not a type any field can have: nothing to store, and not an error.
    return KRC_NODATA;
}

KRETURNCODE CKTranRec::SetField(const char* pszFieldId, int nValue)
{
    NoteMatchChange();
    const tagKFIELD cell = WordCell(nValue);
    if (IsRecurringRecord())
        return KRec::TellRecurring(m_pRecurring, pszFieldId, KFT_INTEGER, cell);
    tagKTRANFIELDTEMPLATE* pTemplate = nullptr;
    const KRETURNCODE rc = GetFieldTemplate(pszFieldId, KFT_INTEGER, pTemplate);
    if (rc != KRC_OK)
        return rc;
    return KRec::WriteScalar(*m_pValues, pTemplate->nIndex, KFT_INTEGER, cell);
}

KRETURNCODE CKTranRec::SetField(const char* pszFieldId, double dValue)
{
    NoteMatchChange();
    const tagKFIELD cell = DoubleCell(dValue);
    if (IsRecurringRecord())
        return KRec::TellRecurring(m_pRecurring, pszFieldId, KFT_FLOAT, cell);
    tagKTRANFIELDTEMPLATE* pTemplate = nullptr;
    const KRETURNCODE rc = GetFieldTemplate(pszFieldId, KFT_FLOAT, pTemplate);
    if (rc != KRC_OK)
        return rc;
    return KRec::WriteScalar(*m_pValues, pTemplate->nIndex, KFT_FLOAT, cell);
}

KRETURNCODE CKTranRec::SetField(const char* pszFieldId, unsigned char bValue)
{
    NoteMatchChange();
    const tagKFIELD cell = WordCell(bValue);
    if (IsRecurringRecord())
        return KRec::TellRecurring(m_pRecurring, pszFieldId, KFT_BOOLEAN, cell);
    tagKTRANFIELDTEMPLATE* pTemplate = nullptr;
    const KRETURNCODE rc = GetFieldTemplate(pszFieldId, KFT_BOOLEAN, pTemplate);
    if (rc != KRC_OK)
        return rc;
    return KRec::WriteScalar(*m_pValues, pTemplate->nIndex, KFT_BOOLEAN, cell);
}

KRETURNCODE CKTranRec::SetField(const char* pszFieldId, const COleDateTime& dtValue, KFIELDTYPE eType)
{
    NoteMatchChange();
    // The object sees the day number as it is, whatever the status, and the
    // caller's type unchecked.
    if (IsRecurringRecord())
        return KRec::TellRecurring(m_pRecurring, pszFieldId, eType, DoubleCell(dtValue.m_dt));
    // Checked before the lookup, so a wrong type is reported even for an
    // unknown field.
    if (eType < KFT_DATE || eType > KFT_DATETIME)
        return KFail(KERR_TYPE_MISMATCH, "SetField : Field types does not match\n");
    tagKTRANFIELDTEMPLATE* pTemplate = nullptr;
    const KRETURNCODE rc = GetFieldTemplate(pszFieldId, eType, pTemplate);
    if (rc != KRC_OK)
        return rc;
    const double dtDay = dtValue.GetStatus() == COleDateTime::valid ? dtValue.m_dt : KDATE_NONE;
    return KRec::WriteScalar(*m_pValues, pTemplate->nIndex, eType, DoubleCell(dtDay));
}

KRETURNCODE CKTranRec::SetField(const char* pszFieldId, const COleDateTimeSpan& tsValue)
{
    NoteMatchChange();
    if (IsRecurringRecord())
        return KRec::TellRecurring(m_pRecurring, pszFieldId, KFT_TIMESPAN, DoubleCell(tsValue.m_span));
    tagKTRANFIELDTEMPLATE* pTemplate = nullptr;
    const KRETURNCODE rc = GetFieldTemplate(pszFieldId, KFT_TIMESPAN, pTemplate);
    if (rc != KRC_OK)
        return rc;
    const double dSpan = tsValue.GetStatus() == COleDateTimeSpan::valid ? tsValue.m_span : KDATE_NONE;
    return KRec::WriteScalar(*m_pValues, pTemplate->nIndex, KFT_TIMESPAN, DoubleCell(dSpan));
}
