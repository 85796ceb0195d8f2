// Hashing and bucket tables shared by the two hash maps.
#ifndef KTRAN_AFXHASH_H
#define KTRAN_AFXHASH_H

#include <cstdint>
#include <cstring>

#include "afxmem.h"

namespace afxhash {

// A new table has this many buckets; it doubles whenever the map would hold
// more entries than buckets, so chains stay short.
constexpr std::uint32_t kInitialBuckets = 16;

// FNV-1a over the key's bytes.
inline std::uint32_t HashString(const char* psz)
{
    std::uint32_t nHash = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(psz); *p != 0; ++p) {
        nHash ^= *p;
        nHash *= 16777619u;
    }
    return nHash;
}

// Pointer keys are often small integers or aligned addresses; mixing every
// bit into the low ones spreads both over the buckets.
inline std::uint32_t HashPointer(const void* p)
{
    std::uint64_t n = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
    n ^= n >> 33;
    n *= 0xff51afd7ed558ccdull;
    n ^= n >> 33;
    n *= 0xc4ceb9fe1a85ec53ull;
    n ^= n >> 33;
    return static_cast<std::uint32_t>(n);
}

// A zeroed table of nBuckets chain heads; may raise.
template <class TAssoc>
TAssoc** AllocTable(std::uint32_t nBuckets)
{
    std::size_t nBytes = sizeof(TAssoc*) * nBuckets;
    TAssoc** ppTable = static_cast<TAssoc**>(AfxAllocMemory(nBytes));
    std::memset(ppTable, 0, nBytes);
    return ppTable;
}

// Moves every association of the insertion chain starting at pFirst into
// ppTable (nBuckets a power of two).
template <class TAssoc>
void Rehash(TAssoc** ppTable, std::uint32_t nBuckets, TAssoc* pFirst)
{
    for (TAssoc* p = pFirst; p != nullptr; p = p->pNextOrder) {
        TAssoc*& pHead = ppTable[p->nHash & (nBuckets - 1)];
        p->pNextInBucket = pHead;
        pHead = p;
    }
}

// Replaces the table by one twice as large (or a first one), rehashing the
// insertion chain. The new table is allocated first: if that raises, the
// old one is kept.
template <class TAssoc>
void GrowTable(TAssoc**& ppTable, std::uint32_t& nBuckets, TAssoc* pFirst)
{
    const std::uint32_t nNewBuckets = ppTable == nullptr ? kInitialBuckets : nBuckets * 2;
    TAssoc** ppNewTable = AllocTable<TAssoc>(nNewBuckets);
    Rehash(ppNewTable, nNewBuckets, pFirst);
    AfxFreeMemory(ppTable);
    ppTable = ppNewTable;
    nBuckets = nNewBuckets;
}

// Takes pAssoc out of its bucket chain.
template <class TAssoc>
void UnlinkFromBucket(TAssoc** ppTable, std::uint32_t nBuckets, TAssoc* pAssoc)
{
    TAssoc** ppLink = &ppTable[pAssoc->nHash & (nBuckets - 1)];
    while (*ppLink != pAssoc)
        ppLink = &(*ppLink)->pNextInBucket;
    *ppLink = pAssoc->pNextInBucket;
}

// Takes pAssoc out of the insertion chain pFirst..pLast.
template <class TAssoc>
void UnlinkFromOrder(TAssoc*& pFirst, TAssoc*& pLast, TAssoc* pAssoc)
{
    if (pAssoc->pPrevOrder != nullptr)
        pAssoc->pPrevOrder->pNextOrder = pAssoc->pNextOrder;
    else
        pFirst = pAssoc->pNextOrder;
    if (pAssoc->pNextOrder != nullptr)
        pAssoc->pNextOrder->pPrevOrder = pAssoc->pPrevOrder;
    else
        pLast = pAssoc->pPrevOrder;
}

// Appends pAssoc to the insertion chain and to its bucket.
template <class TAssoc>
void Link(TAssoc** ppTable, std::uint32_t nBuckets, TAssoc*& pFirst, TAssoc*& pLast, TAssoc* pAssoc)
{
    TAssoc*& pHead = ppTable[pAssoc->nHash & (nBuckets - 1)];
    pAssoc->pNextInBucket = pHead;
    pHead = pAssoc;
    pAssoc->pPrevOrder = pLast;
    pAssoc->pNextOrder = nullptr;
    if (pLast != nullptr)
        pLast->pNextOrder = pAssoc;
    else
        pFirst = pAssoc;
    pLast = pAssoc;
}

} // namespace afxhash

#endif
