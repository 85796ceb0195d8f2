// Data files by name, with "-" standing for standard input.
#ifndef KTRAN_TOOL_INPUTFILE_H
#define KTRAN_TOOL_INPUTFILE_H

#include <cstddef>
#include <memory>
#include <string>

class CFileReader;

// True for the name that means standard input.
bool IsStdin(const std::string& strPath);

// A data file, or standard input for "-", read block by block. Throws
// CKtranError when it cannot be opened.
class CInputReader {
public:
    explicit CInputReader(const std::string& strPath);
    ~CInputReader();
    CInputReader(const CInputReader&) = delete;
    CInputReader& operator=(const CInputReader&) = delete;

    // Up to nMax bytes into pch; 0 only at the end of the input. Throws
    // CKtranError when it cannot be read.
    size_t Read(char* pch, size_t nMax);

private:
    std::unique_ptr<CFileReader> m_pFile;   // null for standard input
};

// The bytes of the file, or of standard input for "-"; throws CKtranError
// when it cannot be read.
std::string ReadInput(const std::string& strPath);

#endif
