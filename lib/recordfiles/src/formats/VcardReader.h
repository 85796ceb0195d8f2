// vCard files (2.1, 3.0 and 4.0, several cards per file): one row per card,
// for the built-in address-book schema (BuiltinSchemas.h).
#ifndef RECORDFILES_FORMATS_VCARDREADER_H
#define RECORDFILES_FORMATS_VCARDREADER_H

#include <string>

#include "formats/RecordSkips.h"
#include "recordfiles/Input.h"

// Hands a header row, then one row per card in file order, to onRow. Text
// properties a card lacks are given as empty texts; a birthday or revision
// that is absent or not a full date is given without a value. Of several
// EMAIL or TEL lines only the first counts. Throws CKtranError, naming the
// line a card starts on, for a card that cannot be read.
void ReadVcard(const std::string& strPath, const std::string& strData, const CsvRowHandler& onRow,
               CRecordSkips& skips);

#endif
