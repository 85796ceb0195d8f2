#include "FieldSlots.h"

#include <cstring>

#include "KLog.h"

namespace KRec {

int SlotInside(const CPtrArray* pValues, int nIndex)
{
    return pValues != nullptr && nIndex >= 0 && nIndex < pValues->GetSize();
}

tagKFIELD* SlotValue(const CPtrArray& values, int nIndex)
{
    return static_cast<tagKFIELD*>(values.GetAt(nIndex));
}

KRETURNCODE NoRecurringObject()
{
    return KFail(KERR_BAD_RECURRING, "CKTranRec::GetStrData : Invalid Recurring record\n");
}

tagKFIELD ZeroCell()
{
    tagKFIELD cell;
    std::memset(&cell, 0, sizeof cell);
    return cell;
}

}  // namespace KRec
