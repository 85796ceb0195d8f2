// iCalendar files (RFC 5545): one row per VEVENT, for the built-in calendar
// schema (BuiltinSchemas.h). Times with a zone (TZID or Z) are converted to
// UTC; floating times are taken as written. The file is cut into its
// components first (IcalComponents.h), and each event is read on its own.
#ifndef RECORDFILES_FORMATS_ICALREADER_H
#define RECORDFILES_FORMATS_ICALREADER_H

#include <string>

#include "formats/RecordSkips.h"
#include "recordfiles/Input.h"

// Hands a header row, then one row per event in file order, to onRow. An
// event that cannot be read goes to skips, naming the line where the fault
// is. Time zones that cannot be used, a calendar not closed and the
// components that are not events (VTODO, VJOURNAL, ...) are told of on
// stderr once the file is read. Throws CKtranError when the file holds no
// calendar or nests components without end, before any row. bOthers: the
// _other column gives the properties no field holds; without it that
// column is empty, for callers that keep no CLoadedRecord::others.
void ReadIcal(const std::string& strPath, const std::string& strData, const CsvRowHandler& onRow,
              CRecordSkips& skips, bool bOthers = true);

#endif
