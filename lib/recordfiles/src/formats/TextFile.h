// Reads of the schema and the data files, whole or block by block.
#ifndef RECORDFILES_FORMATS_TEXTFILE_H
#define RECORDFILES_FORMATS_TEXTFILE_H

#include <cstddef>
#include <string>

// A named file open for reading. A named pipe is opened without blocking on
// a missing writer; the constructor then waits for one, telling the user
// when someone watches. Throws CKtranError "cannot open 'path': reason".
class CFileReader {
public:
    explicit CFileReader(const std::string& strPath);
    ~CFileReader();
    CFileReader(const CFileReader&) = delete;
    CFileReader& operator=(const CFileReader&) = delete;

    // Up to nMax bytes into pch; 0 only at the end of the file. Throws
    // CKtranError "cannot read 'path': reason".
    size_t Read(char* pch, size_t nMax);

    // The size of a regular file, or 0 when it is not known.
    size_t SizeHint() const { return m_nSizeHint; }
    // True for a regular file, which can be opened and read again.
    bool IsRegular() const { return m_bRegular; }

private:
    std::string m_strPath;
    int m_nFd = -1;
    size_t m_nSizeHint = 0;
    bool m_bRegular = false;
};

// The bytes of the file; throws CKtranError "cannot open 'path': reason"
// when it cannot be opened or read.
std::string ReadWholeFile(const std::string& strPath);

#endif
