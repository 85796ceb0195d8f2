// How the exchange sort orders equal keys, and why the queues below give it.
//
// Records with different keys end in ascending key order. Among the records
// of one key v, the sort behaves like a queue fed in input order: each
// record with a smaller key that comes along moves the front of every
// non-empty queue of a larger key to its back (one rotation), and each
// record of key v joins the back of queue v. The output is the queues of
// the keys in ascending order.
//
// A queue is replayed without moving anything: kept as a cyclic array with
// a head index, each arrival is an insertion at a known linear index and the
// rotations only move the head. The insertions are then resolved offline,
// last first, each taking the (index+1)-th still free slot.
#include "database/ExchangeOrder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KAfxAllocator.h"
#include "KFenwick.h"
#include "KLog.h"

namespace {

using KIntVector = std::vector<int, KAfxAllocator<int>>;
using KMomentVector = std::vector<double, KAfxAllocator<double>>;

// A key with the record it belongs to, sorted together so that the sort
// compares values at hand rather than chasing indexes into the keys.
struct CKeyedIndex {
    double dKey;
    int nIndex;

    bool operator<(const CKeyedIndex& other) const
    {
        return dKey < other.dKey || (dKey == other.dKey && nIndex < other.nIndex);
    }
};

using KKeyedVector = std::vector<CKeyedIndex, KAfxAllocator<CKeyedIndex>>;

// Input indexes in ascending key order, and the rank of each record's key
// among the distinct keys; equal keys keep input order, so each run of equal
// keys lists its records as they arrived. Returns the number of distinct
// keys.
int SortAndRank(const double* pKeys, KIntVector& anSorted, KIntVector& anRank)
{
    KKeyedVector keyed(anSorted.size());
    for (size_t i = 0; i < keyed.size(); ++i)
        keyed[i] = CKeyedIndex{pKeys[i], static_cast<int>(i)};
    std::sort(keyed.begin(), keyed.end());

    int nRank = -1;
    for (size_t p = 0; p < keyed.size(); ++p) {
        if (p == 0 || keyed[p].dKey != keyed[p - 1].dKey)
            ++nRank;
        anSorted[p] = keyed[p].nIndex;
        anRank[static_cast<size_t>(keyed[p].nIndex)] = nRank;
    }
    return nRank + 1;
}

// For each record, how many records before it in the input have a smaller
// key: the rotations its queue has seen when it arrives.
void CountSmallerBefore(const KIntVector& anRank, int nRanks, int* pTreeBuffer, KIntVector& anSmaller)
{
    CKFenwick tree(pTreeBuffer, nRanks);
    tree.Clear();
    for (int x = 0; x < static_cast<int>(anRank.size()); ++x) {
        anSmaller[x] = tree.Prefix(anRank[x]);
        tree.Add(anRank[x], 1);
    }
}

// One group of equal keys: pMembers lists its nCount records in input order,
// nStart records with a smaller key precede it in the output. Writes the
// group's part of pOrder.
void PlaceGroup(const int* pMembers, int nCount, int nStart, const KIntVector& anSmaller, int* pInsert,
                int* pTreeBuffer, int* pOrder)
{
    // Every smaller record came before the first member: no rotation ever
    // happened, so the group keeps input order.
    if (nCount == 1 || anSmaller[pMembers[0]] == nStart) {
        std::copy(pMembers, pMembers + nCount, pOrder + nStart);
        return;
    }

    long long nHead = 0;
    long long nSeen = 0;
    for (int j = 0; j < nCount; ++j) {
        long long nSmaller = anSmaller[pMembers[j]];
        if (j > 0)
            nHead = (nHead + nSmaller - nSeen) % j;
        pInsert[j] = static_cast<int>(nHead);   // the back of the queue
        ++nHead;
        nSeen = nSmaller;
    }
    // The smaller records after the last member rotate the queue once more.
    nHead = (nHead + nStart - nSeen) % nCount;

    CKFenwick freeSlots(pTreeBuffer, nCount);
    freeSlots.FillOnes();
    for (int j = nCount - 1; j >= 0; --j) {
        long long nSlot = freeSlots.TakeKth(pInsert[j] + 1);
        long long nPos = (nSlot - nHead + nCount) % nCount;
        pOrder[nStart + nPos] = pMembers[j];
    }
}

// The order of keys that all compare (no NaN among them).
void OrderComparableKeys(const double* pKeys, int nCount, int* pOrder)
{
    const size_t nSize = static_cast<size_t>(nCount);
    KIntVector anSorted(nSize);
    KIntVector anWork(nSize);       // key ranks, then insertion indexes
    KIntVector anSmaller(nSize);
    KIntVector anTree(nSize + 1);   // one Fenwick tree at a time

    int nRanks = SortAndRank(pKeys, anSorted, anWork);
    CountSmallerBefore(anWork, nRanks, anTree.data(), anSmaller);

    for (int nStart = 0; nStart < nCount;) {
        int nEnd = nStart + 1;
        while (nEnd < nCount && pKeys[anSorted[nEnd]] == pKeys[anSorted[nStart]])
            ++nEnd;
        PlaceGroup(anSorted.data() + nStart, nEnd - nStart, nStart, anSmaller, anWork.data(), anTree.data(),
                   pOrder);
        nStart = nEnd;
    }
}

// A NaN key is neither later nor earlier than any other, so the sort never
// swaps it: a pass that starts on it swaps nothing, and every other pass
// passes it over. Each NaN key keeps its position, and the other keys go
// through exactly the comparisons and swaps of the sort run on them alone;
// their order is worked out on that subsequence and written back into the
// positions they hold.
void OrderAroundIncomparableKeys(const double* pKeys, int nCount, int* pOrder)
{
    KIntVector anComparable;    // input indexes of the keys that compare
    anComparable.reserve(static_cast<size_t>(nCount));
    for (int i = 0; i < nCount; ++i)
        if (!std::isnan(pKeys[i]))
            anComparable.push_back(i);
    const size_t nSize = anComparable.size();
    KMomentVector adKeys(nSize);
    for (size_t k = 0; k < nSize; ++k)
        adKeys[k] = pKeys[anComparable[k]];
    KIntVector anSubOrder(nSize);
    OrderComparableKeys(adKeys.data(), static_cast<int>(nSize), anSubOrder.data());

    size_t k = 0;
    for (int p = 0; p < nCount; ++p)
        pOrder[p] = std::isnan(pKeys[p]) ? p : anComparable[static_cast<size_t>(anSubOrder[k++])];
}

bool HasIncomparableKey(const double* pKeys, int nCount)
{
    return std::any_of(pKeys, pKeys + nCount, [](double d) { return std::isnan(d); });
}

}  // namespace

KRETURNCODE KExchangeSortOrder(const double* pKeys, int nCount, int* pOrder)
{
    if (nCount <= 0)
        return KRC_OK;
    if (pKeys == nullptr || pOrder == nullptr)
        return KFail(KERR_BAD_POINTER, "KExchangeSortOrder : Trying to use an invalid pointer\n");
    if (HasIncomparableKey(pKeys, nCount))
        OrderAroundIncomparableKeys(pKeys, nCount, pOrder);
    else
        OrderComparableKeys(pKeys, nCount, pOrder);
    return KRC_OK;
}
