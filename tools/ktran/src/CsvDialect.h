// What CSV files look like in practice, beyond RFC 4180: another delimiter,
// and blank lines left at the end by editors.
#ifndef KTRAN_TOOL_CSVDIALECT_H
#define KTRAN_TOOL_CSVDIALECT_H

#include <string>

// The delimiter of the header line: whichever of comma, semicolon and tab
// occurs most often outside quotes (comma on a tie or when none occurs).
char DetectDelimiter(const std::string& strData);

// The data without the lines at its end that hold only blanks and tabs.
void DropTrailingBlankLines(std::string& strData);

#endif
