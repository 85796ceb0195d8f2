// Why a record of B found no twin in A: the record of A that comes closest
// and, field by field, why it fails. This is the tool's own analysis of the
// documented matching rules and never changes what pairs.
#ifndef KTRAN_TOOL_EXPLAIN_H
#define KTRAN_TOOL_EXPLAIN_H

#include <string>
#include <unordered_map>
#include <vector>

#include "LoadedRecords.h"
#include "Schema.h"

struct CFieldMismatch {
    size_t nField = 0;    // index into the schema's fields
    std::string strWhy;
};

struct CClosest {
    bool bFound = false;   // false only when A has no records
    size_t nA = 0;         // index into A's records
    size_t nAgreeing = 0;  // compared fields that agree
    size_t nCompared = 0;
    std::vector<CFieldMismatch> mismatches;   // the compared fields that do not agree, in schema order
};

class CExplainIndex {
public:
    // Indexes A's compared fields. Both are kept by reference.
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

#endif
