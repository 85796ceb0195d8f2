// The steps of pairing that the one-thread loop and the partitions share:
// asking A for a record's twin, letting a record go, and counting how many
// records of B paired with each record of A.
#ifndef RECORDFILES_PAIR_CLAIMS_H
#define RECORDFILES_PAIR_CLAIMS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recordfiles/Error.h"
#include "recordfiles/Load.h"

// How many records of B paired with each record of A, by its place in A's
// order, counting up to two: a byte per record of A, however many pairs.
// Records of A of different partitions are different bytes, so partitions
// on different threads count into one vector without a lock.
using CClaims = std::vector<std::uint8_t>;

// One more record of B pairs with A's record nA.
inline void Claim(CClaims& claims, size_t nA)
{
    std::uint8_t& nClaims = claims[nA];
    nClaims = static_cast<std::uint8_t>(std::min(nClaims + 1, 2));
}

// The module's answer for record: the first record of dbA in list order
// that it finds equal, or null. Throws CKtranError, naming strB, when the
// database refuses.
inline CKTranRec* TwinOf(CDatabase& dbA, CKTranRec& record, const std::string& strB)
{
    CKTranRec* pMatch = nullptr;
    const KRETURNCODE eMatch = dbA.Db().GetMatchingRecord(&record, pMatch);
    if (eMatch == KRC_NODATA)
        return nullptr;
    CheckResult(eMatch, "pairing record '" + strB + "'");
    return pMatch;
}

// Deletes the record the cursor of db stands on (strId); throws CKtranError
// when the database refuses. The end of the list after it is no refusal.
inline void ReleaseCurrent(CDatabase& db, const std::string& strId)
{
    const KRETURNCODE eDelete = db.Db().DeleteCurrentRecord();
    if (eDelete != KRC_EOF)
        CheckResult(eDelete, "releasing record '" + strId + "'");
}

#endif
