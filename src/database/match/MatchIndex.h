// The match index of one database: its records filed under the key of
// their compared values, so that a match reads a handful of candidates
// instead of the whole record list.
//
// The index proposes, the literal record comparison decides: two values
// that compare equal always have equal keys, so every record that could be
// the answer is proposed, and a proposal that is not equal only costs one
// comparison. Records whose reads are not silent (recurring ones, and those
// whose value array is shorter than the schema) are never filed: they are
// kept in list order and compared with every query, as the scan would.
//
// Entries are numbered in list order (records are only ever appended), so
// entry numbers order candidates as the scan meets them. The index is built
// at the first query that can use it and kept true lazily: every change to
// a record marks it dirty, and the next query re-files the dirty records.
// Changes that alter every key (a new field, another set of compared
// fields, all records gone) drop the index; the next query builds it again.
//
// A key only proves equality up to the values that share it without being
// equal. Text values never do: equal stripped, folded texts are equal. The
// empty family does: a null string, "" and a string of stripped characters
// only share the key of "", and whether two of them are equal depends on
// which they are (and, for "", on the subject code). So a record with such
// a value is filed under its key refined by the class of each such value,
// and its key and classes are noted in a group; a query with such a value
// takes only the groups whose classes its own can equal, and merges their
// chains. A query therefore verifies only candidates that can be equal, or
// that share a 64-bit key by chance: keys are hashed with a seed of each
// index, so that values cannot be chosen to share one.
//
// Its memory comes from the module's allocator, so it runs out of memory as
// everything else does (CMemoryException*); the record hooks never raise
// and simply drop the index when that happens.
#ifndef KTRAN_DATABASE_MATCH_MATCHINDEX_H
#define KTRAN_DATABASE_MATCH_MATCHINDEX_H

#include <cstdint>
#include <vector>

#include "internal/KAfxAllocator.h"
#include "KTranDB.h"

// One compared field as the index reads it: the slot and type of the field
// in the database's schema.
struct CMatchField {
    int nSlot;
    KFIELDTYPE eType;
};

// What a compared value is, as the key sees it: any value but the three
// strings of the empty family, which share the key of "".
enum EMatchClass : std::uint8_t { eMatchOrdinary, eMatchNull, eMatchEmpty, eMatchStripped };

// The key of a record's compared values: qwCoarse as if every string of
// the empty family were "", qwKey with their classes too (the same when the
// record has none: bOrdinary).
struct CMatchKey {
    std::uint64_t qwCoarse;
    std::uint64_t qwKey;
    bool bOrdinary;
};

template <class T>
using KMatchVector = std::vector<T, KAfxAllocator<T>>;

class CKMatchIndex {
public:
    static constexpr std::uint32_t g_dwNoEntry = 0xFFFFFFFFu;

    // The state is created with plain nothrow allocation: it is tiny, and
    // its absence only means that every match scans.
    static CKMatchIndex* Create() noexcept;
    static void Destroy(CKMatchIndex*& pState) noexcept;

    // Record hooks; none of them raises.
    void Adopt(CKTranRec& record) noexcept;        // a new record of the database
    void NoteChange(CKTranRec& record) noexcept;   // values or recurring state changed
    void Forget(CKTranRec& record) noexcept;       // the record is being destroyed
    void Drop() noexcept;

    // Makes the index describe the records of the list for these compared
    // fields of this schema as it now stands, building or re-filing as
    // needed. Returns
    // false when the list holds a record the index cannot follow. Raises
    // CMemoryException* when memory runs out (the caller drops the index).
    bool Ready(const KMatchVector<CMatchField>& fields, const CMapStringToPtr& schema, const CPtrList& records);

    // The key of a record's compared values; false when it has no value in
    // a compared field or one that equals nothing (then no plain record can
    // be equal to it). A key that is not bOrdinary comes with the class of
    // each field in pClasses (one per field). pSlots gives the record's own
    // slot of each field; null means the database's.
    bool KeyOf(const CKTranRec& record, const KMatchVector<CMatchField>& fields, const int* pSlots, CMatchKey& key,
               std::uint8_t* pClasses) const
    {
        std::uint64_t qwKey = m_qwSeed;
        bool bEmptyKeyed = false;
        if (!KeyOfValues(record, fields, pSlots, qwKey, bEmptyKeyed))
            return false;
        key.qwCoarse = qwKey & m_qwKeyMask;
        key.qwKey = key.qwCoarse;
        key.bOrdinary = true;
        if (bEmptyKeyed)
            AddClasses(record, fields, pSlots, qwKey, key, pClasses);
        return true;
    }

    // Whether reading the record's values can log or call out: a recurring
    // record, or one with fewer slots than the schema has fields.
    static bool IsLoud(const CKTranRec& record, int nSchemaSize);

    // Candidates in list order: the entries filed under qwKey (none when
    // bKeyed is false) merged with the loud ones. Begin, then Next until it
    // gives null.
    struct CCursor {
        std::uint32_t nKeyed;   // the next keyed candidate's entry
        CKTranRec* pKeyed;      // and its record
        bool bPassedKeyed;      // nKeyed was handed out: move on first
        bool bMerged;           // the keyed candidates come from the sources
        std::size_t nLoud;
        std::uint64_t qwKey;
    };
    CCursor Begin(std::uint64_t qwKey, bool bKeyed) const;
    // For a given record with values of the empty family (key not
    // bOrdinary): the entries of every group under its coarse key whose
    // classes its own classes can equal, merged in list order, and the loud
    // ones. pStrict tells, field by field, whether the given record's code
    // is the subject code (its "" equals no ""). The sources live in the
    // index until the next Begin: a cursor is used only while the index
    // does not change.
    CCursor BeginGroups(const CMatchKey& key, const std::uint8_t* pClasses, const std::uint8_t* pStrict);
    CKTranRec* Next(CCursor& cursor);

    // Asks the processor for the memory that comparing with the cursor's
    // next keyed candidate reads (the record, its value array, the values
    // compared), all at once: the comparison would otherwise wait on each
    // in turn. Only a hint: nothing is read through it.
    void Prefetch(const CCursor& cursor) const;

    int IsBuilt() const { return m_bBuilt; }

    // Counts every change the index hears of (records added, written,
    // destroyed; the index built, re-filed or dropped). A query whose
    // candidate runs outside code (a recurring object, the log hook) reads
    // it before and after: outside code may change the database, and a
    // cursor taken before that no longer describes it.
    std::uint64_t Changes() const { return m_nChanges; }

    // A candidate is loud also when it reads its values through another
    // map than the schema (an assignment can give it one). Only a loud
    // candidate's comparison runs outside code.
    bool IsLoudCandidate(const CKTranRec& record) const;

    // The record's id as it holds it, read without a word (null when it
    // has none).
    static const char* IdOf(const CKTranRec& record) { return record.m_pszRecordId; }

    // Room for one query's compared fields, kept from query to query so
    // that a match allocates nothing once the index stands.
    KMatchVector<CMatchField>& QueryFields() { return m_queryFields; }
    KMatchVector<int>& QuerySlots() { return m_querySlots; }
    // One per compared field while the index stands.
    KMatchVector<std::uint8_t>& QueryClasses() { return m_queryClasses; }
    KMatchVector<std::uint8_t>& QueryStrict() { return m_queryStrict; }

    // A keyed candidate that a query verified and found unequal.
    void NoteMiss() { ++m_nMisses; }

private:
    friend class CKTranDBTestAccess;

    enum EPlace : std::uint8_t { eNowhere, eKeyed, eLoud };

    struct CEntry {
        CKTranRec* pRecord;   // null once the record is gone
        std::uint64_t qwKey;
        std::uint32_t nNext;  // the chain of the key's bucket, in entry order
        std::uint32_t nPrev;
        EPlace ePlace;
        std::uint8_t bDirty;
        std::uint32_t nGroup; // a keyed entry with values of the empty family
    };

    // The keyed entries of one coarse key and one set of classes, which all
    // share the chain of qwKey. Groups of one coarse key are found through
    // the directory (doubly linked from its buckets); a group without
    // entries is freed (nNext then links the free ones).
    struct CGroup {
        std::uint64_t qwCoarse;
        std::uint64_t qwKey;
        std::uint32_t nNext;
        std::uint32_t nPrev;
        std::uint32_t nEntries;
    };

    // A chain merged by a query over several groups: the next entry of
    // qwKey's chain it has not handed out.
    struct CSource {
        std::uint32_t nEntry;
        std::uint64_t qwKey;
    };

    // Where a keyed entry's record kept what a comparison reads when it was
    // filed; stale once the record changes, which files it again before
    // the next query. Never dereferenced.
    static constexpr std::size_t g_nHintLines = 8;
    struct CHint {
        const void* apLine[g_nHintLines];
    };

    // The head of each chain is copied into its bucket, so that a lookup
    // whose first candidate is the answer reads the bucket and the record,
    // not the entry too.
    struct CBucket {
        std::uint64_t qwHeadKey;
        CKTranRec* pHeadRecord;
        std::uint32_t nHead;
        std::uint32_t nTail;
    };

    CKMatchIndex() = default;

    static std::uint64_t NewSeed(const void* pSalt);
    // The key of the values mixed into qwKey (which comes in as the seed);
    // bEmptyKeyed is set when a string keys as "".
    static bool KeyOfValues(const CKTranRec& record, const KMatchVector<CMatchField>& fields, const int* pSlots,
                            std::uint64_t& qwKey, bool& bEmptyKeyed);
    void AddClasses(const CKTranRec& record, const KMatchVector<CMatchField>& fields, const int* pSlots,
                    std::uint64_t qwKey, CMatchKey& key, std::uint8_t* pClasses) const;

    void Build(const KMatchVector<CMatchField>& fields, const CMapStringToPtr& schema, const CPtrList& records,
               bool& bFollowed);
    void Refile();
    void Place(std::uint32_t nEntry);
    EPlace Classify(std::uint32_t nEntry);
    void LinkKeyedEntries();
    void NoteHint(std::uint32_t nEntry);
    void Unplace(std::uint32_t nEntry) noexcept;
    void Link(std::uint32_t nEntry);
    void Unlink(std::uint32_t nEntry) noexcept;
    void GrowTable();
    std::uint32_t JoinGroup(const CMatchKey& key, const std::uint8_t* pClasses);
    void LeaveGroup(std::uint32_t nGroup) noexcept;
    void GrowDirectory();
    void LinkGroup(std::uint32_t nGroup) noexcept;
    std::uint32_t& DirectoryHead(std::uint64_t qwCoarse)
    {
        return m_directory[qwCoarse & (m_directory.size() - 1)];
    }
    std::uint32_t FirstOf(std::uint64_t qwKey) const;
    void MergeSources(CCursor& cursor) const;
    void SetHead(CBucket& bucket, std::uint32_t nHead) noexcept;
    CBucket& BucketOf(std::uint64_t qwKey) { return m_buckets[qwKey & (m_buckets.size() - 1)]; }
    std::uint32_t EntryOf(const CKTranRec& record) const noexcept;
    std::uint32_t NextKeyed(std::uint32_t nEntry, std::uint64_t qwKey) const;

    KMatchVector<CEntry> m_entries;
    KMatchVector<CHint> m_hints;   // one per entry
    KMatchVector<CBucket> m_buckets;   // a power of two, at least twice the entries
    KMatchVector<std::uint32_t> m_loud;   // ascending entry numbers
    KMatchVector<std::uint32_t> m_dirty;
    KMatchVector<CMatchField> m_fields;
    KMatchVector<CMatchField> m_queryFields;
    KMatchVector<int> m_querySlots;
    KMatchVector<std::uint8_t> m_queryClasses;
    KMatchVector<std::uint8_t> m_queryStrict;
    KMatchVector<std::uint8_t> m_entryClasses;   // the classes of the entry being filed
    KMatchVector<CGroup> m_groups;
    KMatchVector<std::uint8_t> m_groupClasses;   // m_fields.size() per group
    KMatchVector<std::uint32_t> m_directory;     // groups by coarse key; a power of two, or empty
    KMatchVector<CSource> m_sources;             // as many as there are groups
    std::uint32_t m_nFreeGroup = g_dwNoEntry;
    std::size_t m_nGroups = 0;
    const CMapStringToPtr* m_pSchema = nullptr;
    int m_nSchemaSize = -1;
    std::size_t m_nLive = 0;
    std::size_t m_nDead = 0;
    int m_bBuilt = 0;
    std::uint64_t m_nChanges = 0;
    std::uint64_t m_nMisses = 0;
    std::uint64_t m_qwSeed = 0;
    // Every key is narrowed to these bits; tests narrow it to make values
    // share keys.
    std::uint64_t m_qwKeyMask = ~std::uint64_t(0);
};

#endif
