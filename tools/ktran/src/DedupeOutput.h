// The duplicates found by "ktran dedupe", in the three output formats of
// pair, and the explanation of each group.
#ifndef KTRAN_TOOL_DEDUPEOUTPUT_H
#define KTRAN_TOOL_DEDUPEOUTPUT_H

#include <string>

#include "PairOutput.h"
#include "recordfiles/Dedupe.h"
#include "recordfiles/Load.h"
#include "recordfiles/Schema.h"

// The values as written of the records the dedupe looked at, in its order,
// for the field by field explanations of --explain.
struct CDedupeValues {
    const CSchema& schema;
    const CLoadedRecords& records;
};

// One line or entry per record that has a leader, in file order:
// tsv: "id<TAB>leader"; the header "id<TAB>leader" first with bHeader.
// csv: header "id,leader", RFC 4180 quoting and CRLF line ends.
// json: an array of {"id", "leader"}; with bByIdentity (identity first)
// each entry also says how the record met its twin, "by": "identity" or
// "content"; with pExplain, "twin" (the record it was found equal to) and,
// for a twin by content, "fields": [{"field", "value", "twin_value"}], one
// per compared field, values as written (null for none).
std::string FormatDuplicates(const CDedupe& dedupe, EPairFormat eFormat, bool bHeader, bool bByIdentity,
                             const CDedupeValues* pExplain);

// --explain as text, a block per group in the order of their leaders: the
// line "group LEADER, N records:", then one line per other member in file
// order, "    ID = TWIN by identity", or "    ID = TWIN by content: " and
// each compared field, its value once when it is the same as written
// (`email: "ana@example.org"`), both values joined by "~" when they are
// equal only under the matching rules (`fn: "ANA SOUZA" ~ "Ana Souza"`).
// Values are quoted as JSON strings; (none) for no value.
std::string ExplainGroups(const CDedupe& dedupe, const CDedupeValues& values);

#endif
