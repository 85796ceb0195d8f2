#include "TextFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "KtranError.h"

namespace {

[[noreturn]] void ThrowCannot(const char* pszWhat, const std::string& strPath, int nErrno)
{
    throw CKtranError(std::string("cannot ") + pszWhat + " '" + strPath + "': " + std::strerror(nErrno));
}

} // namespace

std::string ReadWholeFile(const std::string& strPath)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen(strPath.c_str(), "rb"), &std::fclose);
    if (!pFile)
        ThrowCannot("open", strPath, errno);

    std::string strData;
    char achBuffer[65536];
    size_t nRead = 0;
    while ((nRead = std::fread(achBuffer, 1, sizeof achBuffer, pFile.get())) > 0)
        strData.append(achBuffer, nRead);
    // A directory opens fine on Linux; only the read tells.
    if (std::ferror(pFile.get()))
        ThrowCannot("read", strPath, errno != 0 ? errno : EIO);
    return strData;
}
