/*
 * Makes and frees heap strings with the kvutil allocator; both allocating forms null the output
 * before anything can fail, so a failed call leaves no stale pointer.
 */
#include <cstring>

#include "KvGuard.h"
#include "kvUtil.h"

KRETURNCODE AllocKestString(char*& pszOut, const char* pszSrc)
{
    pszOut = nullptr;
    if (pszSrc == nullptr)
        return KRC_OK;
    const std::size_t nBytes = std::strlen(pszSrc) + 1;
    void* p = nullptr;
    if (KvAllocBytes(p, nBytes) != KRC_OK)
        return KRC_ERROR;
    std::memcpy(p, pszSrc, nBytes);
    pszOut = static_cast<char*>(p);
    return KRC_OK;
}

KRETURNCODE AllocKestString(char*& pszOut, int nLength)
{
    pszOut = nullptr;
    // nLength is the whole buffer, terminator included: 8 leaves room for 7 characters.
    if (nLength <= 0)
        return KvFail(KERR_UNKNOWN);
    void* p = nullptr;
    if (KvAllocBytes(p, static_cast<std::size_t>(nLength)) != KRC_OK)
        return KRC_ERROR;
    std::memset(p, 0, static_cast<std::size_t>(nLength));
    pszOut = static_cast<char*>(p);
    return KRC_OK;
}

KRETURNCODE FreeKestString(char*& psz)
{
    AfxFreeMemory(psz);
    psz = nullptr;
    return KRC_OK;
}
