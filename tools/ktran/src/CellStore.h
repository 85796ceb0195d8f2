// Turning one cell of a data file into a field value of a record.
#ifndef KTRAN_TOOL_CELLSTORE_H
#define KTRAN_TOOL_CELLSTORE_H

#include <string>

#include "CsvReader.h"
#include "KTranDB.h"
#include "KtranError.h"
#include "Schema.h"

// Parses the cell by the field's type and stores it in the record. An empty
// cell leaves the field without a value; only a string field takes a quoted
// "" as a value, the empty text. A cell that does not parse is a CKtranError
// naming its place.
void StoreCell(CKTranRec& record, const CFieldDef& field, const CCsvCell& cell, const CPlace& place);

// What a cell of the type must look like, as messages say it ("a date
// yyyy-mm-dd").
const char* ExpectedForm(KFIELDTYPE eType);

// A cell as a message quotes it: long cells are shortened.
std::string ShownCell(const std::string& strText);

#endif
