// Records as JSON objects, for walk and dump with --format json.
#ifndef KTRAN_TOOL_RECORDJSON_H
#define KTRAN_TOOL_RECORDJSON_H

#include <string>

#include "recordfiles/Load.h"
#include "recordfiles/Schema.h"

// {"id": ..., "status": n, "sort_key": "yyyy-mm-dd hh:mm:ss", "values":
// {field: value}} on one line. Integers, decimals and booleans are JSON
// numbers and booleans, other values their text as written, a field
// without a value null. strSortKey is left out when empty.
std::string RecordJsonLine(const CSchema& schema, const CLoadedRecord& record, const std::string& strSortKey,
                           int nFields = -1);

// The key by which a sorting status walk orders this record, as the
// database computes it for application types 2 and 3; empty for other
// types, and when the schema has no date field.
std::string SortKeyOf(const CSchema& schema, const CLoadedRecord& record);

#endif
