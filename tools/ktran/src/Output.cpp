#include "Output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "recordfiles/Error.h"

void RedirectOutput(const std::string& strPath)
{
    if (strPath.empty() || strPath == "-")
        return;
    if (std::freopen(strPath.c_str(), "wb", stdout) == nullptr)
        throw CKtranError("cannot create '" + strPath + "': " + std::strerror(errno));
}
