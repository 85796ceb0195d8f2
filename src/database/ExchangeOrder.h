// The order in which an exchange sort leaves a sequence of keys, worked out
// without running the sort.
//
// The sort meant is the plain one:
//
//     for i in 0 .. n-2:
//         for j in i+1 .. n-1:
//             if key[a[i]] > key[a[j]]: swap a[i], a[j]
//
// Its result is ascending, but where keys are equal the swaps decide which
// record comes first (5, 5', 3 ends as 3, 5', 5), and callers rely on that
// order. Running it costs n(n-1)/2 comparisons; this gives the same
// permutation in O(n log n) time and O(n) memory.
#ifndef KTRAN_EXCHANGEORDER_H
#define KTRAN_EXCHANGEORDER_H

#include "KTypes.h"

// pKeys holds nCount keys whose plain order is the wanted one (moments, not
// raw day numbers). A NaN key compares with nothing, as in the sort: it
// keeps its position, and the other keys are ordered in the remaining
// positions as if it were absent. On KRC_OK, pOrder[p] is the input index
// of the key that the exchange sort leaves at position p. nCount 0 (or
// below) orders nothing. Null arrays with a positive count give KRC_ERROR
// with KERR_BAD_POINTER. The scratch memory comes from the host allocator;
// running out of it raises CMemoryException*, and pOrder is then
// unspecified.
KRETURNCODE KExchangeSortOrder(const double* pKeys, int nCount, int* pOrder);

#endif
