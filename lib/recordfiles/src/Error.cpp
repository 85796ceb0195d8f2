#include "recordfiles/Error.h"

#include <cstdio>

#include "kvUtil.h"

std::string Where(const std::string& strFile, long nLine, long nColumn)
{
    return strFile + ":" + std::to_string(nLine) + ":" + std::to_string(nColumn) + ": ";
}

void ThrowRefused(const std::string& strWhat)
{
    char szCode[32];
    std::snprintf(szCode, sizeof szCode, "0x%04X", GetLastKestError());
    throw CKtranError(strWhat + ": the database refused it (error " + szCode + ")");
}
