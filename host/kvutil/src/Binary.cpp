#include <cstdint>
#include <cstring>

#include "KvGuard.h"
#include "kvUtil.h"

namespace {

// Blocks are handed around as plain byte pointers with no alignment
// promise, so the length word is always moved with memcpy.
constexpr std::size_t g_nHeaderBytes = sizeof(std::uint32_t);

std::uint32_t ReadLength(const unsigned char* pbBlock)
{
    std::uint32_t nLength = 0;
    std::memcpy(&nLength, pbBlock, g_nHeaderBytes);
    return nLength;
}

}  // namespace

unsigned long GetKestBinarySize(const unsigned char* pbBlock)
{
    return pbBlock != nullptr ? ReadLength(pbBlock) : 0;
}

KRETURNCODE AllocKestBinary(unsigned char*& pbOut, const unsigned char* pbSrcBlock)
{
    pbOut = nullptr;
    if (pbSrcBlock == nullptr)
        return KRC_OK;
    const std::size_t nBytes = g_nHeaderBytes + ReadLength(pbSrcBlock);
    void* p = nullptr;
    if (KvAllocBytes(p, nBytes) != KRC_OK)
        return KRC_ERROR;
    std::memcpy(p, pbSrcBlock, nBytes);
    pbOut = static_cast<unsigned char*>(p);
    return KRC_OK;
}

KRETURNCODE AllocKestBinary(unsigned char*& pbOut, const void* pData, unsigned long nLength)
{
    pbOut = nullptr;
    // The length must fit the header word, and only an empty block may
    // come from no data.
    if (nLength > 0xFFFFFFFFul || (pData == nullptr && nLength > 0))
        return KvFail(KERR_UNKNOWN);
    const std::uint32_t nHeader = static_cast<std::uint32_t>(nLength);
    void* p = nullptr;
    if (KvAllocBytes(p, g_nHeaderBytes + nHeader) != KRC_OK)
        return KRC_ERROR;
    unsigned char* pb = static_cast<unsigned char*>(p);
    std::memcpy(pb, &nHeader, g_nHeaderBytes);
    if (nHeader > 0)
        std::memcpy(pb + g_nHeaderBytes, pData, nHeader);
    pbOut = pb;
    return KRC_OK;
}

KRETURNCODE FreeKestBinary(unsigned char*& pbBlock)
{
    AfxFreeMemory(pbBlock);
    pbBlock = nullptr;
    return KRC_OK;
}
