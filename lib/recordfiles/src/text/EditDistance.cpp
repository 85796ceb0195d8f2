/*
 * Counts the single-character insertions, deletions, replacements and neighbour swaps that turn
 * one text into the other, byte by byte; d[i][j] is the count for the first i bytes of strA and
 * the first j of strB.
 */
#include "recordfiles/Schema.h"

#include <algorithm>
#include <vector>

size_t EditDistance(const std::string& strA, const std::string& strB)
{
    std::vector<std::vector<size_t>> d(strA.size() + 1, std::vector<size_t>(strB.size() + 1));
    for (size_t i = 0; i <= strA.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= strB.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= strA.size(); ++i) {
        for (size_t j = 1; j <= strB.size(); ++j) {
            const size_t nChange = strA[i - 1] == strB[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + nChange});
            // A swap is one step: "ab" to "ba" costs 1, not two replacements.
            if (i > 1 && j > 1 && strA[i - 1] == strB[j - 2] && strA[i - 2] == strB[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[strA.size()][strB.size()];
}
