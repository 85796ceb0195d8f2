// What "ktran diff" found, and its three output forms.
#ifndef KTRAN_TOOL_DIFFOUTPUT_H
#define KTRAN_TOOL_DIFFOUTPUT_H

#include <optional>
#include <string>
#include <vector>

#include "Explain.h"
#include "LoadedRecords.h"
#include "Schema.h"

enum class EDiffKind { eSame, eChanged, eNew };

// One record of B.
struct CDiffEntry {
    EDiffKind eKind = EDiffKind::eNew;
    size_t nB = 0;                     // index into B's records
    size_t nA = 0;                     // its twin in A, unless new
    std::vector<size_t> changed;       // fields whose values differ, in schema order
    std::optional<CClosest> closest;   // for a new record under --explain
};

// A record of A that more than one record of B pairs with.
struct CClaimedTwice {
    size_t nA = 0;
    std::vector<size_t> claimants;     // indexes into B's records, in B's order
};

struct CDiff {
    const CSchema& schema;
    const CLoadedRecords& recordsA;
    const CLoadedRecords& recordsB;
    std::vector<CDiffEntry> entries;         // in B's order
    std::vector<size_t> gone;                // records of A no record of B pairs with, in A's order
    std::vector<CClaimedTwice> claimedTwice; // in A's order

    bool AnyDifference() const;
    // "same: 1, changed: 2, new: 1, gone: 1, claimed twice: 1"
    std::string Counts() const;
};

enum class EDiffFormat { eText, eTsv, eJson };

// text: one line per record ("same b2 = a1", "changed b1 = a2" followed by
// an indented line per field, "new b4", "gone a3", "claimed twice a2 by
// b1, b5"), the kinds in colour with bColor.
// tsv: a header, then one row per record (per changed field, per claimant)
// with the columns kind, b, a, field, a_value, b_value, why.
// json: one object per line.
std::string FormatDiff(const CDiff& diff, EDiffFormat eFormat, bool bColor);

// The explanation of one record of B without a twin as indented lines of
// text, each starting with strIndent.
std::string ClosestText(const CSchema& schema, const CLoadedRecords& recordsA, const CLoadedRecord& b,
                        const CClosest& closest, const std::string& strIndent);

// The same as one JSON object, serialised.
std::string ClosestJson(const CSchema& schema, const CLoadedRecords& recordsA, const CLoadedRecord& b,
                        const CClosest& closest);

#endif
