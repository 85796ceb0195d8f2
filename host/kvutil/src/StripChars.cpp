#include <bitset>

#include "KvGuard.h"
#include "kvUtil.h"

KRETURNCODE StripChars(const char* pszSrc, char* pszDst, const char* pszSet)
{
    if (pszSrc == nullptr || pszDst == nullptr)
        return KvFail(KERR_UNKNOWN);

    // A byte table rather than strchr: the set is searched once, not once
    // per source byte, and bytes above 0x7F index it like any other.
    std::bitset<256> bsStrip;
    if (pszSet != nullptr)
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszSet); *p != 0; ++p)
            bsStrip.set(*p);

    char* pszOut = pszDst;
    for (const char* p = pszSrc; *p != 0; ++p)
        if (!bsStrip.test(static_cast<unsigned char>(*p)))
            *pszOut++ = *p;
    *pszOut = 0;
    return KRC_OK;
}
