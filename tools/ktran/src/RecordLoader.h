// Filling a database from one data file.
#ifndef KTRAN_TOOL_RECORDLOADER_H
#define KTRAN_TOOL_RECORDLOADER_H

#include <functional>
#include <string>

#include "Database.h"
#include "InputOptions.h"
#include "LoadedRecords.h"
#include "Progress.h"
#include "Schema.h"

using CRecordHandler = std::function<void(CKTranRec& record)>;

// What a load does beside filling the database.
struct CLoadOptions {
    // When given, receives the values of each record as written.
    CLoadedRecords* pValues = nullptr;
    // When given, each record is handed to it as soon as its values and
    // status are stored, before the next row is read; it may delete the
    // record again (the cursor stands on it). The loader then keeps the ids
    // itself, so that a duplicate id is refused all the same.
    const CRecordHandler* pOnRecord = nullptr;
    // The task the progress line names; "loading PATH" when empty.
    std::string strTask;
};

// Adds one record per data row of the file (CSV, vCard or iCalendar, as
// options and the extension say; "-" is stdin), in file order. The header
// names the columns: field ids of the schema, and optionally "_id" (the
// record id; the data row's number, 1, 2, ..., when the column is absent or
// the cell empty) and "_status" (1 to 4). Columns the schema does not know
// are ignored with a warning, or refused with options.bStrict. Throws
// CKtranError, naming file, line and column, for anything the file gets
// wrong. String values are folded by options.eFold before they are stored.
void LoadRecords(CDatabase& db, const CSchema& schema, const std::string& strPath, CProgress& progress,
                 const CInputOptions& options, const CLoadOptions& load);

// The same, with pValues receiving the values of each record as written.
void LoadRecords(CDatabase& db, const CSchema& schema, const std::string& strPath, CProgress& progress,
                 const CInputOptions& options = CInputOptions(), CLoadedRecords* pValues = nullptr);

#endif
