#include "TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KtranError.h"

namespace {

[[noreturn]] void ThrowCannot(const char* pszWhat, const std::string& strPath, int nErrno)
{
    throw CKtranError(std::string("cannot ") + pszWhat + " '" + strPath + "': " + std::strerror(nErrno));
}

// Closes the descriptor with the object.
class CFileHandle {
public:
    explicit CFileHandle(int nFd) : m_nFd(nFd) {}
    ~CFileHandle()
    {
        if (m_nFd >= 0)
            close(m_nFd);
    }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    int Get() const { return m_nFd; }

private:
    int m_nFd;
};

// A named pipe without a writer would block the open, and then the run,
// without a word. The open does not wait; when nothing has arrived yet and
// someone is watching, the user is told what the run waits for.
void AwaitWriter(int nFd, const std::string& strPath)
{
    pollfd entry{nFd, POLLIN, 0};
    if (poll(&entry, 1, 0) == 0 && isatty(STDERR_FILENO))
        std::fprintf(stderr, "ktran: waiting for input on '%s'\n", strPath.c_str());
    while (poll(&entry, 1, -1) < 0 && errno == EINTR) {
    }
}

void ReadAll(int nFd, const std::string& strPath, std::string& strData)
{
    size_t nUsed = strData.size();
    for (;;) {
        // Fill what was reserved, then grow by half (at least 64 KiB), so
        // that a pipe, whose size is not known, still takes few reads.
        if (strData.size() == nUsed)
            strData.resize(std::max(strData.capacity(), nUsed + std::max<size_t>(65536, nUsed / 2)));
        const ssize_t nRead = read(nFd, &strData[nUsed], strData.size() - nUsed);
        if (nRead == 0)
            break;
        if (nRead < 0 && errno == EINTR)
            continue;
        // A directory opens fine on Linux; only the read tells.
        if (nRead < 0)
            ThrowCannot("read", strPath, errno);
        nUsed += static_cast<size_t>(nRead);
    }
    strData.resize(nUsed);
}

} // namespace

std::string ReadWholeFile(const std::string& strPath)
{
    CFileHandle file(open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0)
        ThrowCannot("open", strPath, errno);

    struct stat info {};
    std::string strData;
    if (fstat(file.Get(), &info) == 0 && S_ISFIFO(info.st_mode))
        AwaitWriter(file.Get(), strPath);
    const int nFlags = fcntl(file.Get(), F_GETFL);
    if (nFlags < 0 || fcntl(file.Get(), F_SETFL, nFlags & ~O_NONBLOCK) < 0)
        ThrowCannot("read", strPath, errno);
    // One read for a regular file: its size is known.
    if (S_ISREG(info.st_mode) && info.st_size > 0)
        strData.reserve(static_cast<size_t>(info.st_size) + 1);
    ReadAll(file.Get(), strPath, strData);
    return strData;
}
