// The partition key: a 64-bit hash of a record's compared values under the
// lenient rule, so that work can be split without changing any answer.
//
// Two records that the database can find equal always have equal keys:
// each compared value is hashed by its matching key (MatchingKey in
// recordfiles/Values.h: a string without the strip set and with A to Z
// lowered, a number by its value, a binary value by its presence alone),
// and an absent value by a mark of its own. Records that share a key need
// not be equal; the key only says where a record's twin, if it has one,
// must be. So records can be split by PartitionOf into databases of their
// own, and a record of B asked for its twin in the database of its own
// partition alone gets the answer the whole of A would give, as long as
// each partition holds its records in A's order.
//
// The hash is fixed (no seed, no platform's std::hash): every process and
// every machine computes the same key for the same values, which is what
// splitting across processes needs.
#ifndef RECORDFILES_PARTITION_H
#define RECORDFILES_PARTITION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recordfiles/Load.h"
#include "recordfiles/Schema.h"
#include "recordfiles/Values.h"

class CPartitionKeys {
public:
    // Resolves once which fields of the schema the database compares
    // (ComparedFields). The schema is copied: the object may outlive it.
    explicit CPartitionKeys(const CSchema& schema);

    // The key of a record given by its values as written, one per field of
    // the schema in schema order (CLoadedRecord::values).
    std::uint64_t KeyOf(const std::vector<CLoadedValue>& values) const;

    // The key of a record given by typed values, one per field of the
    // schema in schema order; eNone is an absent value. A value of a kind
    // its field's type does not hold keys as its text would.
    std::uint64_t KeyOf(const std::vector<CFieldValue>& values) const;

    // The key of one field's value alone, mixed into qwKey: for callers
    // that hold a record's compared values one at a time (nField is the
    // field's place in the schema). KeyOf is Start, then Mix for every
    // compared field in schema order, then Finish.
    static std::uint64_t Start();
    std::uint64_t Mix(std::uint64_t qwKey, size_t nField, const CLoadedValue& value) const;
    std::uint64_t Mix(std::uint64_t qwKey, size_t nField, const CFieldValue& value) const;
    // Mix for a value given as the text the database holds (for a string
    // field under a fold, the folded text), or absent.
    std::uint64_t MixText(std::uint64_t qwKey, size_t nField, bool bPresent, const std::string& strText) const;
    static std::uint64_t Finish(std::uint64_t qwKey);

    // The compared fields, by their place in the schema, ascending.
    const std::vector<size_t>& Compared() const { return m_compared; }

private:
    CSchema m_schema;
    std::vector<size_t> m_compared;
};

// The partition of a key among nPartitions (at least 1): the same key is
// always in the same partition, and keys spread evenly.
size_t PartitionOf(std::uint64_t qwKey, size_t nPartitions);

#endif
