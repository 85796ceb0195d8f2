/*
 * Rewrites one in-memory file for each input; its /proc path works only while the object keeps the
 * descriptor open.
 */
#include "FuzzInputFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

CFuzzInputFile::CFuzzInputFile()
{
    m_nFd = memfd_create("ktran-fuzz-input", MFD_CLOEXEC);
    if (m_nFd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    m_strPath = "/proc/self/fd/" + std::to_string(m_nFd);
}

CFuzzInputFile::~CFuzzInputFile()
{
    if (m_nFd >= 0)
        close(m_nFd);
}

void CFuzzInputFile::Fill(const std::uint8_t* pData, std::size_t nSize)
{
    // ftruncate leaves the offset alone: without the seek, an input after a 100-byte one would
    // land behind 100 zero bytes.
    if (ftruncate(m_nFd, 0) != 0 || lseek(m_nFd, 0, SEEK_SET) != 0) {
        std::perror("truncating the fuzz input");
        std::abort();
    }
    // write may take fewer bytes than asked; an empty input leaves the file empty.
    while (nSize > 0) {
        const ssize_t nWritten = write(m_nFd, pData, nSize);
        if (nWritten <= 0) {
            std::perror("writing the fuzz input");
            std::abort();
        }
        pData += nWritten;
        nSize -= static_cast<std::size_t>(nWritten);
    }
}
