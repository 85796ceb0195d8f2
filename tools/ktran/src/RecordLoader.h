// Filling a database from one data file.
#ifndef KTRAN_TOOL_RECORDLOADER_H
#define KTRAN_TOOL_RECORDLOADER_H

#include <string>

#include "Database.h"
#include "Progress.h"
#include "Schema.h"

// Adds one record per data row of the CSV file, in file order. The header
// names the columns: field ids of the schema, and optionally "_id" (the
// record id; generated when the column is absent or the cell empty) and
// "_status" (1 to 4). Throws CKtranError, naming file, line and column, for
// anything the file gets wrong.
void LoadRecords(CDatabase& db, const CSchema& schema, const std::string& strPath, CProgress& progress);

#endif
