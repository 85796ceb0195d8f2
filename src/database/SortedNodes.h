// The status-ordered list's map from each record to its node, which lets a
// deletion during a status walk take the record out of that list in
// constant time instead of searching it.
#ifndef KTRAN_SORTEDNODES_H
#define KTRAN_SORTEDNODES_H

#include "KTranDB.h"

// The record's node in the list, or null when the list does not hold it.
// An empty map is filled from the list first, once per walk: one pass that
// the deletions after it share. The map only saves a search, so running out
// of memory while filling it is not reported; the entries made so far stay
// and a record missing from a map with fewer entries than the list is
// searched for. The answer is the same either way.
POSITION KSortedNodeOf(const CPtrList& sorted, CMapPtrToPtr& nodes, CKTranRec* pRecord);

#endif
