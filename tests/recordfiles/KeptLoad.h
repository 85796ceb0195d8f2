// A data file loaded as the writer needs it (recordfiles/RecordText.h): its
// schema (the built-in one of an address book or calendar, one string field
// per column of a CSV file), the values of its records and its text.
#ifndef KTRAN_TEST_RECORDFILES_KEPTLOAD_H
#define KTRAN_TEST_RECORDFILES_KEPTLOAD_H

#include <string>
#include <vector>

#include "recordfiles/Load.h"
#include "recordfiles/RecordText.h"
#include "recordfiles/RecordWriter.h"
#include "recordfiles/Schema.h"

struct CKeptLoad {
    CSchema schema;
    CLoadedRecords records;
    CRecordText text;
    CInputOptions options;
};

// Loads the file; throws CKtranError as the load does.
CKeptLoad LoadKept(const std::string& strPath, const CInputOptions& options = CInputOptions());

// The file written back: every record kept when fates is empty.
std::string WriteBack(const CKeptLoad& load, std::vector<long> fates = {}, EWriteMode eMode = EWriteMode::eKeepFirst,
                      std::vector<CDroppedValue>* pDropped = nullptr);

#endif
