// How many records of B paired with each record of A, by its place in A's
// order, counting up to two: a byte per record of A, however many pairs.
// Records of A of different partitions are different bytes, so partitions
// on different threads count into one vector without a lock.
#ifndef RECORDFILES_PAIR_CLAIMS_H
#define RECORDFILES_PAIR_CLAIMS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using CClaims = std::vector<std::uint8_t>;

// One more record of B pairs with A's record nA.
inline void Claim(CClaims& claims, size_t nA)
{
    std::uint8_t& nClaims = claims[nA];
    nClaims = static_cast<std::uint8_t>(std::min(nClaims + 1, 2));
}

#endif
