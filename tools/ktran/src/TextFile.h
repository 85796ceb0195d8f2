// Whole-file reads for the schema and the data files.
#ifndef KTRAN_TOOL_TEXTFILE_H
#define KTRAN_TOOL_TEXTFILE_H

#include <string>

// The bytes of the file; throws CKtranError "cannot open 'path': reason"
// when it cannot be opened or read.
std::string ReadWholeFile(const std::string& strPath);

#endif
