// Release and duplication of a record's value array. A value does not know
// its own type, so both walk the field template map to learn it.
#ifndef KTRAN_RECORD_RECORDVALUES_H
#define KTRAN_RECORD_RECORDVALUES_H

#include "KTranDB.h"

namespace KRec {

// Releases every value that a template of pFieldMap reaches (with that
// template's type, so strings and blocks go too), then the array itself;
// pValues is nulled. Slots that no template reaches cannot hold a value.
void ReleaseValues(CPtrArray*& pValues, const CMapStringToPtr* pFieldMap);

// pOut receives a new array with as many slots as pSource and a deep copy
// of every value in it (null when pSource is null). Raises CMemoryException*
// when an allocation fails, having released what it had built.
void CopyValues(CPtrArray*& pOut, const CPtrArray* pSource, const CMapStringToPtr* pFieldMap);

// Deletes the recurring object, if any, through its virtual destructor.
void DeleteRecurring(CKRecurring*& pRecurring);

}  // namespace KRec

#endif
