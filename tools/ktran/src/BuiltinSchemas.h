// The schemas used for address books and calendars when no --schema is
// given. docs/ktran.md describes them field by field.
#ifndef KTRAN_TOOL_BUILTINSCHEMAS_H
#define KTRAN_TOOL_BUILTINSCHEMAS_H

#include "InputOptions.h"
#include "Schema.h"

// Application type 1, exclusion on: fn and email are compared; n, tel and
// org are no_compare; bday no_compare; rev a modification time (code 7).
CSchema VcardSchema();

// Application type 2, exclusion on: summary (code 711), start_date (code 8)
// and start_time (code 9) are compared; location is no_compare;
// last_modified (code 7) and dtstamp (code 6) are never compared.
CSchema IcalSchema();

// The built-in schema for a format, as JSON text (for "ktran schema show").
std::string BuiltinSchemaJson(EInputFormat eFormat);

#endif
