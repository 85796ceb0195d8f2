// Writing a value into a slot of an ordinary record.
#ifndef KTRAN_RECORD_SLOTWRITES_H
#define KTRAN_RECORD_SLOTWRITES_H

#include "KTranDB.h"

namespace KRec {

// A scalar (integer, double, boolean, dates, span) is written in place when
// the slot holds a value, so a pointer handed out earlier reads the new
// value; an empty slot gets a new value, and stays empty when that cannot
// be created (the utility library's result is returned). cell carries the
// value as the slot keeps it: the 32-bit word for integers and booleans,
// the double for the others.
KRETURNCODE WriteScalar(CPtrArray& values, int nIndex, KFIELDTYPE eType, const tagKFIELD& cell);

// Puts a new string or block value into the slot (null empties it),
// releasing the old one with the field's type.
void StoreReplacing(CPtrArray& values, int nIndex, KFIELDTYPE eType, tagKFIELD* pNew);

}  // namespace KRec

#endif
