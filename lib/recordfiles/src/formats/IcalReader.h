// iCalendar files (RFC 5545): one row per VEVENT, for the built-in calendar
// schema (BuiltinSchemas.h). Times with a zone (TZID or Z) are converted to
// UTC; floating times are taken as written.
#ifndef RECORDFILES_FORMATS_ICALREADER_H
#define RECORDFILES_FORMATS_ICALREADER_H

#include <string>

#include "formats/RecordSkips.h"
#include "recordfiles/Input.h"

// Hands a header row, then one row per event in file order, to onRow.
// Throws CKtranError when the file holds no calendar.
void ReadIcal(const std::string& strPath, const std::string& strData, const CsvRowHandler& onRow,
               CRecordSkips& skips);

#endif
