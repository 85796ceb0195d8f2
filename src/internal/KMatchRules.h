// The rules of the value comparison that both the literal comparison and
// the match index's keys follow: what the lenient string comparison skips,
// and which field code treats empty strings strictly.
#ifndef KTRAN_KMATCHRULES_H
#define KTRAN_KMATCHRULES_H

#include <cstdint>

#include "afxcoll.h"

// Characters that do not count when strings are compared leniently:
// spacing, line ends and most punctuation. The colon, quotes, brackets and
// every byte above 0x7F do count.
constexpr const char kMatchStripSet[] = " .,;-()'\r\n\t~!@#$%^&*_+=<>?/";

// The one code whose empty strings never match: an item without a subject
// is not the same item as another without one.
constexpr std::uint32_t kStrictEmptyCode = 711;

// Whether a field of this code takes part in a comparison: never when the
// code is excluded, and only when it is included if bRestricted (the
// included set is not empty).
inline int KIsComparedCode(const CMapPtrToPtr& excluded, const CMapPtrToPtr& included, int bRestricted,
                           std::uint32_t dwCode)
{
    void* pKey = reinterpret_cast<void*>(static_cast<std::uintptr_t>(dwCode));
    void* pValue = nullptr;
    if (excluded.Lookup(pKey, pValue))
        return 0;
    return !bRestricted || included.Lookup(pKey, pValue);
}

#endif
