// Hashing and the slot tables shared by the two hash maps.
//
// A table is an array of slots, open addressed with linear probing. A slot
// holds the address of an association with three bits of its key's hash in
// the low bits that the association's alignment leaves free; an empty slot
// is zero. A search compares those bits before it reads an association, so
// a key that is absent is mostly answered from the table's own cache line,
// without reading the associations whose slots it passes.
#ifndef KTRAN_AFXHASH_H
#define KTRAN_AFXHASH_H

#include <cassert>
#include <cstdint>
#include <cstring>

#include "afxmem.h"

namespace afxhash {

// A map grows when it would hold more entries than its bucket budget: 16
// at first, doubling each time. It has two slots per bucket of the budget,
// so a table is never more than half full and probe runs stay short.
constexpr std::uint32_t g_dwInitialBuckets = 16;
constexpr std::uint32_t g_dwSlotsPerBucket = 2;

using Slot = std::uintptr_t;
constexpr Slot g_nTagMask = 7;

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
// bit into the low ones spreads both over the slots.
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

// The hash bits kept in a slot: the top ones, which depend on every byte
// of a string key (the low bits of FNV-1a see only the bytes' low bits).
inline Slot TagOf(std::uint32_t nHash)
{
    return nHash >> 29;
}

// Where a search for nHash starts (nSlots a power of two): the top bits of
// a Fibonacci product, so that keys whose hashes differ in any bits spread.
inline std::uint32_t HomeOf(std::uint32_t nHash, std::uint32_t nSlots)
{
    const std::uint64_t nMixed = static_cast<std::uint32_t>(nHash * 2654435769u);
    return static_cast<std::uint32_t>((nMixed * nSlots) >> 32);
}

template <class TAssoc>
TAssoc* AssocOf(Slot slot)
{
    return reinterpret_cast<TAssoc*>(slot & ~g_nTagMask);
}

template <class TAssoc>
Slot SlotOf(TAssoc* pAssoc)
{
    static_assert(alignof(TAssoc) > g_nTagMask, "the tag needs the association's free low bits");
    assert((reinterpret_cast<Slot>(pAssoc) & g_nTagMask) == 0);
    return reinterpret_cast<Slot>(pAssoc) | TagOf(pAssoc->nHash);
}

// Whether a map of nCount entries with a table of nSlots (0: none yet)
// must grow before it takes one more.
inline bool MustGrow(int nCount, std::uint32_t nSlots)
{
    return static_cast<std::uint32_t>(nCount) + 1 > nSlots / g_dwSlotsPerBucket;
}

// The association of nHash that isKey accepts, and its slot in rnSlot; or
// null, and in rnSlot the empty slot that ends the probe run, where the
// key would be entered. The table is never full, so the run ends.
template <class TAssoc, class TIsKey>
TAssoc* Search(const Slot* pSlots, std::uint32_t nSlots, std::uint32_t nHash, TIsKey isKey, std::uint32_t& rnSlot)
{
    const std::uint32_t nMask = nSlots - 1;
    const Slot tag = TagOf(nHash);
    for (std::uint32_t n = HomeOf(nHash, nSlots);; n = (n + 1) & nMask) {
        const Slot slot = pSlots[n];
        if (slot == 0) {
            rnSlot = n;
            return nullptr;
        }
        if ((slot & g_nTagMask) == tag && isKey(AssocOf<TAssoc>(slot))) {
            rnSlot = n;
            return AssocOf<TAssoc>(slot);
        }
    }
}

// The first empty slot of nHash's probe run.
inline std::uint32_t FreeSlot(const Slot* pSlots, std::uint32_t nSlots, std::uint32_t nHash)
{
    const std::uint32_t nMask = nSlots - 1;
    std::uint32_t n = HomeOf(nHash, nSlots);
    while (pSlots[n] != 0)
        n = (n + 1) & nMask;
    return n;
}

// Replaces the table by one twice as large (or a first one) and enters the
// insertion chain starting at pFirst into it. The new table is allocated
// first: if that raises, the old one is kept.
template <class TAssoc>
void GrowTable(Slot*& pSlots, std::uint32_t& nSlots, TAssoc* pFirst)
{
    const std::uint32_t nNewSlots = pSlots == nullptr ? g_dwInitialBuckets * g_dwSlotsPerBucket : nSlots * 2;
    const std::size_t nBytes = sizeof(Slot) * nNewSlots;
    Slot* pNewSlots = static_cast<Slot*>(AfxAllocMemory(nBytes));
    std::memset(pNewSlots, 0, nBytes);
    for (TAssoc* p = pFirst; p != nullptr; p = p->pNextOrder)
        pNewSlots[FreeSlot(pNewSlots, nNewSlots, p->nHash)] = SlotOf(p);
    AfxFreeMemory(pSlots);
    pSlots = pNewSlots;
    nSlots = nNewSlots;
}

// Empties slot nSlot. The entries after it in the same run move back into
// the hole when their search starts at or before it, so that every entry
// stays reachable from its home without markers for removed keys.
template <class TAssoc>
void EmptySlot(Slot* pSlots, std::uint32_t nSlots, std::uint32_t nSlot)
{
    const std::uint32_t nMask = nSlots - 1;
    std::uint32_t nHole = nSlot;
    for (std::uint32_t n = (nHole + 1) & nMask; pSlots[n] != 0; n = (n + 1) & nMask) {
        const std::uint32_t nHome = HomeOf(AssocOf<TAssoc>(pSlots[n])->nHash, nSlots);
        // Distances back from n: the entry may fill the hole when its home
        // is no nearer to n than the hole is.
        if (((n - nHome) & nMask) >= ((n - nHole) & nMask)) {
            pSlots[nHole] = pSlots[n];
            nHole = n;
        }
    }
    pSlots[nHole] = 0;
}

// Appends pAssoc to the insertion chain pFirst..pLast.
template <class TAssoc>
void LinkToOrder(TAssoc*& pFirst, TAssoc*& pLast, TAssoc* pAssoc)
{
    pAssoc->pPrevOrder = pLast;
    pAssoc->pNextOrder = nullptr;
    if (pLast != nullptr)
        pLast->pNextOrder = pAssoc;
    else
        pFirst = pAssoc;
    pLast = pAssoc;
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

} // namespace afxhash

#endif
