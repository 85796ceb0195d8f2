// What a synchronisation of A with B would do, once the database has said
// which record of A each record of B pairs with: the step of ktran diff
// that needs no files, so that callers with records in hand can share it.
#ifndef KTRAN_TOOL_DIFFRECORDS_H
#define KTRAN_TOOL_DIFFRECORDS_H

#include <vector>

#include "DiffOutput.h"

// twins holds, for each record of B in B's order, the index of its twin in
// recordsA, or -1 when it has none. Compares every field of each pair as
// written, lists A's records no B record pairs with and those more than one
// does, and under bExplain finds the closest A record for each new one. The
// result keeps schema, recordsA and recordsB by reference.
CDiff DiffRecords(const CSchema& schema, const CLoadedRecords& recordsA, const CLoadedRecords& recordsB,
                  const std::vector<long>& twins, bool bExplain);

#endif
