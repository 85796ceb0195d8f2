// Which fields take part in a comparison, by their codes: the test that
// the literal comparison and the match index's keys share.
#ifndef KTRAN_DATABASE_MATCH_COMPAREDCODES_H
#define KTRAN_DATABASE_MATCH_COMPAREDCODES_H

#include <cstdint>

#include "KMatchRules.h"
#include "afxcoll.h"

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
