// The text forms of field values in data files. Each parser takes the whole
// cell and gives false for anything it does not accept exactly: a value is
// never guessed from part of a cell.
#ifndef KTRAN_TOOL_CELLPARSERS_H
#define KTRAN_TOOL_CELLPARSERS_H

#include <cstdint>
#include <string>

#include "afxdate.h"

// Decimal, optional sign, within 32 bits.
bool ParseInteger(const std::string& strCell, std::int32_t& nOut);
// Decimal with optional fraction and exponent ("-1.5e3"): every value whose
// nearest double is finite, subnormals and underflow to zero included.
bool ParseDecimal(const std::string& strCell, double& dOut);
// true / false / 1 / 0, letters in any case.
bool ParseBoolean(const std::string& strCell, unsigned char& bOut);
// yyyy-mm-dd, a real calendar day in the years 100 to 9999.
bool ParseDate(const std::string& strCell, COleDateTime& dtOut);
// hh:mm:ss or hh:mm, kept as that time of day on day 0 (1899-12-30).
bool ParseTime(const std::string& strCell, COleDateTime& dtOut);
// yyyy-mm-dd hh:mm:ss, with a blank or a 'T' between date and time; the
// seconds may be left out, and a 'Z' or an offset (+01:00) converts the
// moment to UTC.
bool ParseDateTime(const std::string& strCell, COleDateTime& dtOut);
// d:hh:mm:ss, any number of whole days.
bool ParseTimeSpan(const std::string& strCell, COleDateTimeSpan& tsOut);

#endif
