#include "formats/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "recordfiles/Error.h"

namespace {

[[noreturn]] void ThrowCannot(const char* pszWhat, const std::string& strPath, int nErrno)
{
    throw CKtranError(std::string("cannot ") + pszWhat + " '" + strPath + "': " + std::strerror(nErrno));
}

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

} // namespace

CFileReader::CFileReader(const std::string& strPath)
    : m_strPath(strPath), m_nFd(open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
{
    if (m_nFd < 0)
        ThrowCannot("open", strPath, errno);
    struct stat info {};
    if (fstat(m_nFd, &info) == 0 && S_ISFIFO(info.st_mode))
        AwaitWriter(m_nFd, strPath);
    const int nFlags = fcntl(m_nFd, F_GETFL);
    if (nFlags < 0 || fcntl(m_nFd, F_SETFL, nFlags & ~O_NONBLOCK) < 0) {
        const int nErrno = errno;
        close(m_nFd);
        ThrowCannot("read", strPath, nErrno);
    }
    m_bRegular = S_ISREG(info.st_mode);
    if (m_bRegular && info.st_size > 0)
        m_nSizeHint = static_cast<size_t>(info.st_size);
}

CFileReader::~CFileReader() { close(m_nFd); }

size_t CFileReader::Read(char* pch, size_t nMax)
{
    for (;;) {
        const ssize_t nRead = read(m_nFd, pch, nMax);
        if (nRead >= 0)
            return static_cast<size_t>(nRead);
        // A directory opens fine on Linux; only the read tells.
        if (errno != EINTR)
            ThrowCannot("read", m_strPath, errno);
    }
}

std::string ReadWholeFile(const std::string& strPath)
{
    CFileReader file(strPath);
    std::string strData;
    // One read for a regular file: its size is known.
    if (file.SizeHint() > 0)
        strData.reserve(file.SizeHint() + 1);
    size_t nUsed = 0;
    for (;;) {
        // Fill what was reserved, then grow by half (at least 64 KiB), so
        // that a pipe, whose size is not known, still takes few reads.
        if (strData.size() == nUsed)
            strData.resize(std::max(strData.capacity(), nUsed + std::max<size_t>(65536, nUsed / 2)));
        const size_t nRead = file.Read(&strData[nUsed], strData.size() - nUsed);
        if (nRead == 0)
            break;
        nUsed += nRead;
    }
    strData.resize(nUsed);
    return strData;
}
