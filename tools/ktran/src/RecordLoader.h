// Filling a database from one data file.
#ifndef KTRAN_TOOL_RECORDLOADER_H
#define KTRAN_TOOL_RECORDLOADER_H

#include <string>

#include "Database.h"
#include "InputOptions.h"
#include "LoadedRecords.h"
#include "Progress.h"
#include "Schema.h"

// Adds one record per data row of the file (CSV, vCard or iCalendar, as
// options and the extension say; "-" is stdin), in file order. The header
// names the columns: field ids of the schema, and optionally "_id" (the
// record id; the data row's number, 1, 2, ..., when the column is absent or
// the cell empty) and "_status" (1 to 4). Columns the schema does not know
// are ignored with a warning, or refused with options.bStrict. Throws
// CKtranError, naming file, line and column, for anything the file gets
// wrong. String values are folded by options.eFold before they are stored.
// With pValues, the values of each record as written are appended to it.
void LoadRecords(CDatabase& db, const CSchema& schema, const std::string& strPath, CProgress& progress,
                 const CInputOptions& options = CInputOptions(), CLoadedRecords* pValues = nullptr);

#endif
