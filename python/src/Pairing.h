// ktrandb.pair without Python: two databases on one schema filled from the
// rows, then each B record paired with its twin in A, as ktran pair does.
#ifndef KTRANDB_PY_PAIRING_H
#define KTRANDB_PY_PAIRING_H

#include <vector>

#include "Rows.h"
#include "recordfiles/Schema.h"

// For each row of B, in B's order, the index of its twin among the rows of A,
// or -1. Touches no Python object, so it runs with the interpreter lock
// released. Throws CRefusal, naming the list and row, when the database
// refuses a record.
std::vector<long> PairRows(const CSchema& schema, const std::vector<CRow>& aRows, const std::vector<CRow>& bRows);

#endif
