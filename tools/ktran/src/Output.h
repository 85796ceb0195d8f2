// Where a subcommand's standard output goes.
#ifndef KTRAN_OUTPUT_H
#define KTRAN_OUTPUT_H

#include <string>

// Sends stdout to the file from here on (nothing happens for an empty
// name); throws CKtranError when it cannot be created.
void RedirectOutput(const std::string& strPath);

#endif
