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
// EMAIL or TEL lines only the first counts. A card that cannot be read is
// handed to skips, naming the line and column of the fault; a file that is
// no vCard file, or a card without its END line, throws CKtranError.
// bCharsets: strData holds the file's own bytes, so that a CHARSET
// parameter converts its value; false when the text was converted to UTF-8
// as a whole already (from UTF-16, or from the encoding --encoding named).
// bOthers: the _other column gives the properties no field holds; without
// it that column is empty, for callers that keep no CLoadedRecord::others.
void ReadVcard(const std::string& strPath, const std::string& strData, const CsvRowHandler& onRow,
               CRecordSkips& skips, bool bCharsets = true, bool bOthers = true);

#endif
