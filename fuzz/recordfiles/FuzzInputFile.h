// The tool reads its inputs from files by name, so each fuzz input is
// handed over as an in-memory file: no disk traffic, and nothing left behind
// when the fuzzer stops.
#ifndef KTRAN_FUZZ_FUZZINPUTFILE_H
#define KTRAN_FUZZ_FUZZINPUTFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

class CFuzzInputFile {
public:
    CFuzzInputFile();
    ~CFuzzInputFile();

    CFuzzInputFile(const CFuzzInputFile&) = delete;
    CFuzzInputFile& operator=(const CFuzzInputFile&) = delete;

    // Replaces the file's contents; aborts when the file cannot be written,
    // since every later run would test nothing.
    void Fill(const std::uint8_t* pData, std::size_t nSize);
    // A name that opens the file afresh (from its start) on every open.
    const std::string& Path() const { return m_strPath; }

private:
    int m_nFd = -1;
    std::string m_strPath;
};

#endif
