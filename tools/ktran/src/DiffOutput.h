// The three output forms of what "ktran diff" found.
#ifndef KTRAN_TOOL_DIFFOUTPUT_H
#define KTRAN_TOOL_DIFFOUTPUT_H

#include <functional>
#include <string>

#include "recordfiles/Diff.h"
#include "recordfiles/RecordStore.h"
#include "recordfiles/Schema.h"

enum class EDiffFormat { eText, eTsv, eJson };

// Receives output text piece by piece, in order.
using COutputSink = std::function<void(const std::string& strText)>;

// text: one line per record ("same b2 = a1", "changed b1 = a2" followed by
// an indented line per field, "new b4", "gone a3", "claimed twice a2 by
// b1, b5"), the kinds in colour with bColor.
// tsv: a header, then one row per record (per changed field, per claimant)
// with the columns kind, b, a, field, a_value, b_value, why.
// json: one object per line.
// What no field holds and differs follows the fields: text "other
// properties differ: X, Y"; tsv a row per name, its texts as values and
// "not in the schema" as why; json "others": [{"name", "a", "b"}]. With
// diff.bByIdentity a pair also says how it paired: text "(by identity)" or
// "(by content)" after "same b1 = a1"; tsv one more column, by; json "by".
//
// The output is handed to write in pieces as it is made, so that a diff of
// millions of records is never held whole; up to nThreads threads make it,
// and the output is the same for any number.
void WriteDiff(const CDiff& diff, EDiffFormat eFormat, bool bColor, const COutputSink& write, size_t nThreads = 1);

// The same output as one text.
std::string FormatDiff(const CDiff& diff, EDiffFormat eFormat, bool bColor);

// The explanation of one record of B without a twin as indented lines of
// text, each starting with strIndent.
std::string ClosestText(const CSchema& schema, const CRecordStore& recordsA, const CRecordView& b,
                        const CClosest& closest, const std::string& strIndent);

// The same as one JSON object, serialised.
std::string ClosestJson(const CSchema& schema, const CRecordStore& recordsA, const CRecordView& b,
                        const CClosest& closest);

#endif
