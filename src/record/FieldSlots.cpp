/*
 * Supplies the shared failure for a missing recurring object, and zeroed cells for callers to
 * fill.
 */
#include "FieldSlots.h"

#include <cstring>

#include "KLog.h"

namespace KRec {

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
