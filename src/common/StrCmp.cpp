/*
 * Tests C strings for equality, exactly or ignoring ASCII case, giving 1 for equal and 0
 * otherwise.
 */
#include "KStrCmp.h"

#include <cstring>

namespace {

inline unsigned char FoldAscii(unsigned char ch)
{
    return (ch >= 'A' && ch <= 'Z') ? static_cast<unsigned char>(ch - 'A' + 'a') : ch;
}

}  // namespace

int KStrEqual(const char* pszA, const char* pszB)
{
    // Null equals only null: two nulls give 1, null against "" gives 0.
    if (pszA == nullptr || pszB == nullptr)
        return pszA == pszB;
    return std::strcmp(pszA, pszB) == 0;
}

int KStrEqualNoCase(const char* pszA, const char* pszB)
{
    if (pszA == nullptr || pszB == nullptr)
        return pszA == pszB;
    const unsigned char* a = reinterpret_cast<const unsigned char*>(pszA);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(pszB);
    // Most bytes compared are equal as they stand; only a difference needs
    // folding.
    for (;; ++a, ++b) {
        if (*a == *b) {
            // Both strings end here together; a shorter one meets a nonzero byte instead and
            // returns 0 below, so neither pointer passes its terminator.
            if (*a == 0)
                return 1;
        } else if (FoldAscii(*a) != FoldAscii(*b)) {
            return 0;
        }
    }
}
