#include "recordfiles/Error.h"

#include <cstdio>

#include "kvUtil.h"

std::string Where(const std::string& strFile, long nLine, long nColumn)
{
    return strFile + ":" + std::to_string(nLine) + ":" + std::to_string(nColumn) + ": ";
}

void ThrowRefused(const std::string& strWhat)
{
    // Running out of memory says so in the same words wherever it happens,
    // whether the database refuses an operation or an allocation fails.
    const unsigned nError = GetLastKestError();
    if (nError == KERR_LOW_MEMORY)
        throw CKtranError("out of memory");
    char szCode[32];
    std::snprintf(szCode, sizeof szCode, "0x%04X", nError);
    throw CKtranError(strWhat + ": the database refused it (error " + szCode + ")");
}
