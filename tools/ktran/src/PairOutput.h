// The pairs found by "ktran pair", in the three output formats.
#ifndef KTRAN_TOOL_PAIROUTPUT_H
#define KTRAN_TOOL_PAIROUTPUT_H

#include <string>
#include <vector>

#include "recordfiles/Pairing.h"

enum class EPairFormat { eTsv, eCsv, eJson };

// One cell of the csv format: as it is, or in double quotes (a quote inside
// doubled) when it holds a comma, a quote or a line break.
std::string CsvCell(const std::string& strText);

// tsv: "b<TAB>a" per line, "-" for no match; the header "b<TAB>a" first
// with bHeader.
// csv: header "b,a", RFC 4180 quoting and CRLF line ends, an empty cell for
// no match.
// json: an array of {"b": id, "a": id or null}, an unpaired entry with its
// "closest" object under --explain.
// The records of A in unpairedA follow B's, with no record of B: "-<TAB>a",
// ",a", {"b": null, "a": id}.
// With bByIdentity (records paired by identity first) each paired json
// entry also says how it paired: "by": "identity" or "content".
std::string FormatPairs(const std::vector<CPair>& pairs, EPairFormat eFormat, bool bHeader = false,
                        const std::vector<std::string>& unpairedA = {}, bool bByIdentity = false);

#endif
