// The values of each record as its file wrote them, packed for callers that
// hold a whole file of them (diff, explanations): a few large blocks of
// bytes instead of a string per value, and only the fields the caller
// shows. A record of 6 short fields takes its text and about 17 bytes
// besides, where CLoadedRecords takes some 300.
#ifndef RECORDFILES_RECORDSTORE_H
#define RECORDFILES_RECORDSTORE_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recordfiles/Load.h"

// One value of a stored record, as views into the store: valid while the
// store lives, whatever is added to it meanwhile.
struct CValueView {
    bool bPresent = false;        // an empty cell gives no value
    std::string_view strRaw;      // the cell as written
    std::string_view strStored;   // the text the database holds: strRaw unless the load folded it

    const std::string_view& Stored() const { return strStored; }
};

// CLoadedValue seen as a CValueView; valid while value is unchanged.
CValueView ViewOf(const CLoadedValue& value);

// What no field holds (CLoadedOther), as views into the store.
struct COtherView {
    std::string_view strName;
    std::string_view strText;
};

// One record of a store, unpacked into views (CRecordStore::Get). Kept and
// reused by callers that visit many records, so that a visit allocates
// nothing once the vectors have grown.
struct CRecordView {
    std::string_view strId;
    int nStatus = 1;
    std::vector<CValueView> values;   // one per schema field; a field the store does not keep has none
    std::vector<COtherView> others;   // sorted by name, one per name; empty when the store keeps none
};

// The records of one file in list order, which is file order. Records are
// only added, never changed: views stay valid as the store grows.
class CRecordStore {
public:
    // nFields: the schema's field count. kept: which fields' values are
    // kept, by their place in the schema (empty: every field); the others
    // read as absent. bKeepOthers: whether what no field holds is kept.
    explicit CRecordStore(size_t nFields, std::vector<bool> kept = std::vector<bool>(), bool bKeepOthers = true);
    ~CRecordStore();

    CRecordStore(const CRecordStore&) = delete;
    CRecordStore& operator=(const CRecordStore&) = delete;

    size_t Size() const { return m_records.size(); }
    bool Empty() const { return m_records.empty(); }
    size_t FieldCount() const { return m_nFields; }
    bool KeepsOthers() const { return m_bKeepOthers; }
    bool Keeps(size_t nField) const { return m_bKeepsAll || (nField < m_kept.size() && m_kept[nField]); }

    // Packs a copy of the record (its values one per schema field, in
    // schema order, as the loader fills them).
    void Add(const CLoadedRecord& record);

    // For a loader that fills records in place: a record of the store's
    // own, cleared (no id, status 1, every value absent, no others), to be
    // filled and then packed by Commit. Valid until the next Begin.
    CLoadedRecord& Begin();
    // Adds the record Begin gave, as Add would.
    void Commit();

    // The id of record nRecord (< Size()).
    std::string_view Id(size_t nRecord) const;
    // Record nRecord unpacked into view, whose vectors are reused.
    void Get(size_t nRecord, CRecordView& view) const;
    // The value of one field of record nRecord, without unpacking the rest.
    CValueView Value(size_t nRecord, size_t nField) const;

    // Bytes held, blocks and index together.
    size_t Bytes() const;

    // Hints for callers that visit records out of order and know which
    // come next: PrefetchPlace brings the index entry of record nRecord
    // towards the cache, Prefetch (a few records later, when the entry is
    // there) the record itself. Neither changes anything.
    void PrefetchPlace(size_t nRecord) const { __builtin_prefetch(&m_records[nRecord]); }
    void Prefetch(size_t nRecord) const
    {
        __builtin_prefetch(m_records[nRecord]);
        __builtin_prefetch(m_records[nRecord] + 64);
    }

private:
    char* Reserve(size_t nBytes);

    size_t m_nFields;
    std::vector<bool> m_kept;
    bool m_bKeepsAll;
    bool m_bKeepOthers;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_nBlockUsed = 0;      // bytes used of the last block
    size_t m_nBlockSize = 0;      // size of the last block
    size_t m_nBlockBytes = 0;     // size of every block together
    std::vector<const char*> m_records;   // where each record starts, in a block
    CLoadedRecord m_scratch;
};

#endif
