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
    for (;; ++a, ++b) {
        if (FoldAscii(*a) != FoldAscii(*b))
            return 0;
        if (*a == 0)
            return 1;
    }
}
