// What a synchronisation of A with B would do, once the database has said
// which record of A each record of B pairs with, and why a record of B
// found no twin: the steps of a diff that need no files, so that callers
// with records in hand share them.
#ifndef RECORDFILES_DIFF_H
#define RECORDFILES_DIFF_H

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "recordfiles/Load.h"
#include "recordfiles/Schema.h"

// One compared field on which the closest record of A fails.
struct CFieldMismatch {
    size_t nField = 0;    // index into the schema's fields
    std::string strWhy;
};

// The record of A that comes closest to a record of B without a twin.
struct CClosest {
    bool bFound = false;   // false only when A has no records
    size_t nA = 0;         // index into A's records
    size_t nAgreeing = 0;  // compared fields that agree
    size_t nCompared = 0;
    std::vector<CFieldMismatch> mismatches;   // the compared fields that do not agree, in schema order
};

// Why a record of B found no twin in A: the record of A that comes closest
// and, field by field, why it fails. This is the library's own analysis of
// the documented matching rules and never changes what pairs.
class CExplainIndex {
public:
    // Indexes A's compared fields. Both are kept by reference and must
    // outlive the index.
    CExplainIndex(const CSchema& schema, const CLoadedRecords& recordsA);

    // The record of A that agrees with b on the most compared fields, the
    // earliest in A's order on a tie. Candidates are the records that share
    // at least one compared value with b, the first g_nPostingCap of them
    // per value, so that a value every record holds costs no scan.
    CClosest Closest(const CLoadedRecord& b) const;

    static constexpr size_t g_nPostingCap = 64;

private:
    size_t Agreeing(const CLoadedRecord& b, const std::vector<std::string>& keysB, size_t nA) const;

    const CSchema& m_schema;
    const CLoadedRecords& m_recordsA;
    std::vector<size_t> m_compared;                   // indexes of the compared fields
    std::vector<std::vector<std::string>> m_keysA;    // per compared field, per record of A
    std::vector<std::unordered_map<std::string, std::vector<size_t>>> m_postings;   // per compared field
};

enum class EDiffKind { eSame, eChanged, eNew };

// One record of B.
struct CDiffEntry {
    EDiffKind eKind = EDiffKind::eNew;
    size_t nB = 0;                     // index into B's records
    size_t nA = 0;                     // its twin in A, unless new
    std::vector<size_t> changed;       // fields whose values differ, in schema order
    std::vector<std::string> others;   // what no field holds that differs (CLoadedOther names), sorted
    bool bByIdentity = false;          // paired by identity, not by content
    std::optional<CClosest> closest;   // for a new record under --explain
};

// The record's CLoadedOther of that name, or null.
const CLoadedOther* FindOther(const CLoadedRecord& record, const std::string& strName);

// A record of A that more than one record of B pairs with.
struct CClaimedTwice {
    size_t nA = 0;
    std::vector<size_t> claimants;     // indexes into B's records, in B's order
};

// A diff keeps its schema and both record lists by reference: they must
// outlive it.
struct CDiff {
    const CSchema& schema;
    const CLoadedRecords& recordsA;
    const CLoadedRecords& recordsB;
    std::vector<CDiffEntry> entries;         // in B's order
    std::vector<size_t> gone;                // records of A no record of B pairs with, in A's order
    std::vector<CClaimedTwice> claimedTwice; // in A's order
    bool bByIdentity = false;                // records paired by identity first: outputs say how each paired

    bool AnyDifference() const;
    // "same: 1, changed: 2, new: 1, gone: 1, claimed twice: 1"
    std::string Counts() const;
};

// twins holds, for each record of B in B's order, the index of its twin in
// recordsA, or -1 when it has none. Compares every field of each pair as
// written, and what no field holds (CLoadedRecord::others: a name one side
// lacks is the empty text there), lists A's records no B record pairs with
// and those more than one does, and under bExplain finds the closest A
// record for each new one. The result keeps schema, recordsA and recordsB
// by reference.
CDiff DiffRecords(const CSchema& schema, const CLoadedRecords& recordsA, const CLoadedRecords& recordsB,
                  const std::vector<long>& twins, bool bExplain);

// The same for a pairing by identity first (PairSources' bByIdentity):
// byIdentity tells, in B's order, which pairs their identity made.
CDiff DiffRecords(const CSchema& schema, const CLoadedRecords& recordsA, const CLoadedRecords& recordsB,
                  const std::vector<long>& twins, const std::vector<bool>& byIdentity, bool bExplain);

#endif
