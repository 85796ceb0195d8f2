// "ktran schema init": a draft schema from a CSV file's header and first
// rows, for the user to edit.
#ifndef KTRAN_TOOL_SCHEMAINIT_H
#define KTRAN_TOOL_SCHEMAINIT_H

#include <string>

#include "InputOptions.h"

// The draft as JSON: one field per column (the record's own _id and _status
// columns left out), types guessed from the first nRows data rows, codes
// numbered from 100 in column order. Notes for the user (a column that looks
// like a record id) are appended to strNotes, one line each.
std::string DraftSchema(const std::string& strPath, const CInputOptions& options, long nRows, std::string& strNotes);

#endif
