// Data files by name, with "-" standing for standard input.
#ifndef KTRAN_TOOL_INPUTFILE_H
#define KTRAN_TOOL_INPUTFILE_H

#include <string>

// True for the name that means standard input.
bool IsStdin(const std::string& strPath);

// The bytes of the file, or of standard input for "-"; throws CKtranError
// when it cannot be read.
std::string ReadInput(const std::string& strPath);

#endif
