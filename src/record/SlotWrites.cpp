#include "SlotWrites.h"

#include "FieldSlots.h"
#include "kvUtil.h"

namespace KRec {

namespace {

void AssignScalar(tagKFIELD& value, KFIELDTYPE eType, const tagKFIELD& cell)
{
    if (eType == KFT_INTEGER || eType == KFT_BOOLEAN)
        value.nValue = cell.nValue;   // the whole first word, even for a byte
    else
        value.dValue = cell.dValue;
}

KRETURNCODE AllocScalar(tagKFIELD*& pValue, KFIELDTYPE eType, const tagKFIELD& cell)
{
    switch (eType) {
    case KFT_INTEGER: return AllocKField(pValue, static_cast<int>(cell.nValue));
    case KFT_FLOAT: return AllocKField(pValue, cell.dValue);
    case KFT_BOOLEAN: return AllocKField(pValue, static_cast<unsigned char>(cell.nValue));
    default: break;
    }
    // Dates, times and spans are all created through the date form.
    return AllocKField(pValue, COleDateTime(cell.dtValue));
}

}  // namespace

KRETURNCODE WriteScalar(CPtrArray& values, int nIndex, KFIELDTYPE eType, const tagKFIELD& cell)
{
    tagKFIELD* pValue = SlotValue(values, nIndex);
    if (pValue != nullptr) {
        AssignScalar(*pValue, eType, cell);
        return KRC_OK;
    }
    const KRETURNCODE rc = AllocScalar(pValue, eType, cell);
    if (rc != KRC_OK)
        return rc;
    values.SetAt(nIndex, pValue);
    return KRC_OK;
}

void StoreReplacing(CPtrArray& values, int nIndex, KFIELDTYPE eType, tagKFIELD* pNew)
{
    tagKFIELD* pOld = SlotValue(values, nIndex);
    if (pOld != nullptr)   // a record being loaded has none: spare the call
        FreeKField(pOld, eType);
    values.SetAt(nIndex, pNew);
}

}  // namespace KRec
