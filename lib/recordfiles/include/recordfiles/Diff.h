// What a synchronisation of A with B would do, once the database has said
// which record of A each record of B pairs with, and why a record of B
// found no twin: the steps of a diff that need no files, so that callers
// with records in hand share them.
#ifndef RECORDFILES_DIFF_H
#define RECORDFILES_DIFF_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recordfiles/RecordStore.h"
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
//
// Candidates for a record b are the records of A that share at least one
// compared value with b (equal matching keys), the first g_nPostingCap of
// them in A's order per value, so that a value every record holds costs no
// scan, and A's first record. Each query thus weighs a bounded number of
// candidates, whatever the data: the index is built in time linear in A,
// and a query costs the same for any size of A. Every distinct key of a
// compared field gets a number, found through a hash of the key and
// checked against the values themselves, so records agree exactly when
// their numbers do.
class CExplainIndex {
public:
    // Indexes A's compared fields, up to nThreads of them at once; the
    // store must keep them. Both are kept by reference and must outlive
    // the index.
    CExplainIndex(const CSchema& schema, const CRecordStore& recordsA, size_t nThreads = 1);
    ~CExplainIndex();

    CExplainIndex(const CExplainIndex&) = delete;
    CExplainIndex& operator=(const CExplainIndex&) = delete;

    // The record of A that agrees with b on the most compared fields, the
    // earliest in A's order on a tie, with its mismatches. b holds one
    // value per schema field (CRecordStore::Get).
    CClosest Closest(const CRecordView& b) const;

    // The same without the mismatches (closest.mismatches is cleared).
    // Safe to call from several threads at once.
    void FindClosest(const CRecordView& b, CClosest& closest) const;

    // The mismatches of b with the record closest.nA names, into
    // closest.mismatches.
    void AddMismatches(const CRecordView& b, CClosest& closest) const;

    // The compared fields, by their place in the schema, ascending.
    const std::vector<size_t>& Compared() const { return m_compared; }

    static constexpr size_t g_nPostingCap = 64;

private:
    struct CTable;
    // The postings of one of a query's keys.
    struct CList {
        std::uint32_t nStart, nCount;
        bool bWhole;   // every record of A with the key, not only the first g_nPostingCap
    };
    static constexpr size_t g_nFewFields = 16;   // compared fields a query keeps on the stack

    size_t KeyOf(size_t c, const CValueView& value, std::uint64_t qwHash) const;
    void PrefetchKeys(const std::uint64_t* pqwHashes) const;
    std::uint32_t AddKey(size_t c, const CValueView& value, size_t nRecord);
    size_t Agreeing(const std::uint32_t* pnKeysB, const std::uint32_t* pnKeysA) const;
    void ScanLists(const std::uint32_t* pnKeysB, CList* pLists, size_t nLists, size_t& nBest,
                   size_t& nBestAgreeing) const;

    const CSchema& m_schema;
    const CRecordStore& m_recordsA;
    std::vector<size_t> m_compared;        // indexes of the compared fields
    std::vector<bool> m_subject;           // per compared field: code 711's strings, whose empty texts never agree
    std::vector<CTable> m_tables;          // per compared field: its keys and their postings
    // Every key's postings, one list after the other, a list in A's order:
    // each posting a record of A, then per compared field its key's entry
    // (0 for no value, else the key's number from 1, the top bit set for
    // code 711's empty text).
    std::vector<std::uint32_t> m_postings;
    std::vector<std::uint32_t> m_keysFirst;   // the entries of A's first record
};

// The fields of compared (places in the schema) on which b and A's record
// closest.nA do not agree, with why, into closest.mismatches.
void AddMismatches(const CSchema& schema, const std::vector<size_t>& compared, const CRecordStore& recordsA,
                   const CRecordView& b, CClosest& closest);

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

// The record's value of what no field holds under that name, or null.
const COtherView* FindOther(const CRecordView& record, std::string_view strName);

// A record of A that more than one record of B pairs with.
struct CClaimedTwice {
    size_t nA = 0;
    std::vector<size_t> claimants;     // indexes into B's records, in B's order
};

// A diff keeps its schema and both record stores by reference: they must
// outlive it. What it found of each record of B is kept in a few bytes
// (its kind, its twin, the fields that differ, the closest record of A)
// and given out entry by entry, so that a diff of millions of records
// holds no object per record.
class CDiff {
public:
    CDiff(const CSchema& schema, const CRecordStore& recordsA, const CRecordStore& recordsB);

    const CSchema& schema;
    const CRecordStore& recordsA;
    const CRecordStore& recordsB;
    std::vector<size_t> gone;                // records of A no record of B pairs with, in A's order
    std::vector<CClaimedTwice> claimedTwice; // in A's order
    bool bByIdentity = false;                // records paired by identity first: outputs say how each paired

    // One entry per record of B.
    size_t EntryCount() const { return m_twins.size(); }
    // The entry of B's record nB, into entry (whose vectors are reused).
    // Under --explain a new record's closest record comes with its
    // mismatches, worked out again on each call, from pB when the caller
    // has B's record unpacked already.
    void GetEntry(size_t nB, CDiffEntry& entry, const CRecordView* pB = nullptr) const;
    EDiffKind Kind(size_t nB) const { return static_cast<EDiffKind>(m_kinds[nB] & g_bKindMask); }
    // The twin of B's record nB in A, or -1 for a new one.
    long Twin(size_t nB) const { return m_twins[nB]; }

    // Whether new records come with the closest record of A.
    bool Explains() const { return m_bExplain; }

    bool AnyDifference() const;
    // "same: 1, changed: 2, new: 1, gone: 1, claimed twice: 1"
    std::string Counts() const;

private:
    friend CDiff DiffRecords(const CSchema&, const CRecordStore&, const CRecordStore&, const std::vector<long>&,
                             const std::vector<bool>*, bool, size_t);

    static constexpr std::uint8_t g_bKindMask = 3;
    static constexpr std::uint8_t g_bByIdentity = 4;
    static constexpr std::uint32_t g_nNoDetail = 0xFFFFFFFF;

    // What a changed record differs in: m_fields[nFirstField, +nFields),
    // m_others[nFirstOther, +nOthers).
    struct CChanged {
        std::uint32_t nFirstField = 0, nFields = 0;
        std::uint32_t nFirstOther = 0, nOthers = 0;
    };
    struct CFound {
        size_t nA = 0;
        size_t nAgreeing = 0;
        bool bFound = false;
    };
    struct CPart;

    std::vector<long> m_twins;              // per record of B: its twin's index in A, or -1
    std::vector<std::uint8_t> m_kinds;      // per record of B: EDiffKind, and g_bByIdentity
    std::vector<std::uint32_t> m_details;   // per record of B: into m_changed or m_found, or g_nNoDetail
    std::vector<CChanged> m_changed;
    std::vector<std::uint32_t> m_fields;
    std::vector<std::string> m_others;
    std::vector<CFound> m_found;            // the closest record of each new one, under --explain
    std::vector<size_t> m_compared;         // the compared fields, under --explain
    bool m_bExplain = false;
    long m_anCounts[3] = {0, 0, 0};
};

// twins holds, for each record of B in B's order, the index of its twin in
// recordsA, or -1 when it has none. Compares every field of each pair as
// written, and what no field holds (CRecordView::others: a name one side
// lacks is the empty text there), lists A's records no B record pairs with
// and those more than one does, and under bExplain finds the closest A
// record for each new one. With pByIdentity (a pairing by identity first,
// PairSources' bByIdentity) it tells, in B's order, which pairs their
// identity made. The result keeps schema, recordsA and recordsB by
// reference. The records are compared, and the closest ones found, on up
// to nThreads threads; the result is the same for any number.
CDiff DiffRecords(const CSchema& schema, const CRecordStore& recordsA, const CRecordStore& recordsB,
                  const std::vector<long>& twins, const std::vector<bool>* pByIdentity, bool bExplain,
                  size_t nThreads = 1);

#endif
