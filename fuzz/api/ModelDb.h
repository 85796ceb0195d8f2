// The reference model of one database: its record list in order, the
// status-ordered list, the cursor, and every record's id, status and field
// values. Each operation answers what the module must answer (result,
// last-error code, the record handed out) and changes the model as the
// module must change itself.
#ifndef KTRAN_FUZZ_MODELDB_H
#define KTRAN_FUZZ_MODELDB_H

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSchema.h"
#include "KTranDB.h"
#include "ModelValue.h"

struct SModelRec {
    CKTranRec* pReal = nullptr;
    bool bHasId = true;       // a failed SetRecordId can leave a record without one
    std::string strId;
    KRECORDSTATUS eStatus = KRECSTATUS_1;
    std::array<OptValue, kFuzzFieldCount> values;
};

// What an operation must answer. pOut is the record the out-parameter must
// designate; bOutWritten false means the out-parameter must stay as it was.
struct SExpect {
    SExpect(KRETURNCODE rcWanted = KRC_OK, unsigned nErrorWanted = 0, bool bOut = false,
            const SModelRec* pRecord = nullptr, std::string strLogged = std::string())
        : rc(rcWanted), nError(nErrorWanted), bOutWritten(bOut), pOut(pRecord), strMessage(std::move(strLogged))
    {
    }

    KRETURNCODE rc;
    unsigned nError;
    bool bOutWritten;
    const SModelRec* pOut;
    std::string strMessage;   // the level-1 log message, empty for none
};

class CModelDb {
public:
    CModelDb(unsigned nApplicationType, bool bExclusion, bool bSortFieldsKnown);

    // The record store. AddNew takes the record as the module made it (its
    // id read back for a generated one); the caller has checked that the
    // database is open and the id is new.
    SExpect RefuseAdd(const std::string& strId) const;
    void Add(SModelRec* pRecord);
    SExpect DeleteCurrent();
    SExpect DeleteAll();

    // The cursor.
    SExpect MoveFirst();
    SExpect MoveLast();
    SExpect MoveNext();
    SExpect MovePrev();
    SExpect GoTo(const std::string& strId);
    SExpect Current() const;
    int IsEof() const { return m_pCur == nullptr && m_pNext == nullptr; }
    int IsBof() const { return m_pCur == nullptr && m_pPrev == nullptr; }
    int Count() const { return static_cast<int>(m_records.size()); }

    void Open();
    void Close();
    bool IsOpen() const { return m_bOpen; }

    // Matching against this database's records, with its code sets.
    SExpect Match(const SModelRec& given) const;

    // The status-ordered walk.
    void BeginStatusLoop(bool bSortByDate);
    void EndStatusLoop();
    bool SortFieldsKnown() const { return m_bSortFieldsKnown || (m_nApplicationType != 2 && m_nApplicationType != 3); }

    const std::vector<SModelRec*>& Records() const { return m_records; }
    const std::vector<SModelRec*>& Sorted() const { return m_sorted; }
    // The record id index: each id to the record whose list node its entry
    // designates, or null for an entry that designates none (what renaming
    // a record whose id had no entry leaves).
    using IdIndex = std::map<std::string, SModelRec*>;
    const IdIndex& Index() const { return m_index; }
    // Whether the index holds the id (with a record or null).
    bool HasEntry(const std::string& strId) const { return m_index.count(strId) != 0; }
    // The record GoToRecord reaches under the id, or null.
    SModelRec* FindById(const std::string& strId) const;
    // The record takes the new id, and its old id's entry (or none) moves to
    // the new id, over whatever entry that id had.
    void SetRecordId(SModelRec& record, const std::string& strId);

    // After an operation whose outcome a fault made uncertain: the record
    // list as the module now walks it, no status-ordered list, and the
    // cursor where that walk left it (before the first record).
    void Resync(const std::vector<SModelRec*>& records, const IdIndex& index);

    std::string CursorText() const;

private:
    const std::vector<SModelRec*>& CursorList() const { return m_bInSorted ? m_sorted : m_records; }
    SModelRec* After(const std::vector<SModelRec*>& list, const SModelRec* pRecord) const;
    SModelRec* Before(const std::vector<SModelRec*>& list, const SModelRec* pRecord) const;
    void Place(bool bInSorted, SModelRec* pPrev, SModelRec* pCur, SModelRec* pNext);
    SExpect NotOpen() const { return {KRC_ERROR, KERR_DB_NOT_OPEN, false, nullptr, "CKTranDB - TranDB is not open\n"}; }
    KRETURNCODE NoCurrent() const { return (m_pNext != nullptr && m_pPrev == nullptr) ? KRC_BOF : KRC_EOF; }

    void RemoveIndexEntry(const SModelRec& record);
    bool IsCompared(std::size_t nField) const;
    bool RecordsEqual(const SModelRec& first, const SModelRec& second) const;
    void SortGroup(std::vector<SModelRec*>& group);
    double SortKey(const SModelRec& record) const;

    unsigned m_nApplicationType;
    bool m_bExclusion;
    bool m_bSortFieldsKnown;
    bool m_bOpen = true;
    std::vector<SModelRec*> m_records;
    std::vector<SModelRec*> m_sorted;
    IdIndex m_index;
    bool m_bInSorted = false;
    SModelRec* m_pPrev = nullptr;
    SModelRec* m_pCur = nullptr;
    SModelRec* m_pNext = nullptr;
};

#endif
