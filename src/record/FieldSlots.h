// How a record reaches the slot of a field: the slot range test and the
// reports shared by every field operation (the template lookup itself is
// KFindFieldTemplate).
#ifndef KTRAN_RECORD_FIELDSLOTS_H
#define KTRAN_RECORD_FIELDSLOTS_H

#include "KTemplateMap.h"
#include "KTranDB.h"

namespace KRec {

// Whether nIndex names a slot of the value array. A record without an array
// has no slots at all. (Inline, like the next one: every field access and
// every comparison of a match passes through both.)
inline int SlotInside(const CPtrArray* pValues, int nIndex)
{
    return pValues != nullptr && nIndex >= 0 && nIndex < pValues->GetSize();
}

// The value in a slot known to be inside the array.
inline tagKFIELD* SlotValue(const CPtrArray& values, int nIndex)
{
    return static_cast<tagKFIELD*>(values.GetAt(nIndex));
}

// Every field operation of a recurring record without its object gives
// this one report, whatever the operation.
KRETURNCODE NoRecurringObject();

// A value cell with all eight bytes zero, so that a 32-bit value never sits
// next to stale bytes.
tagKFIELD ZeroCell();

}  // namespace KRec

#endif
