// Deleting records: the current one, or all of them.
//
// The status-ordered list refers to records of the record list, so a
// deleted record leaves both lists; neither may ever lead to a released
// record.
#include "KTranDB.h"

#include "StoreCommon.h"
#include "database/SortedNodes.h"

namespace {

// The record's id, asked as the record reports it (a record without one
// logs its own message); null when it has none.
const char* RecordIdOf(CKTranRec& record)
{
    const char* pszId = nullptr;
    if (record.GetRecordId(pszId) != KRC_OK)
        return nullptr;
    return pszId;
}

// The node that the record holds in the list the cursor does not stand in,
// if any. The status-ordered list only holds records while a status walk is
// under way, and its record-to-node map finds them there.
POSITION NodeInOtherList(bool bCursorInSortedList, const CPtrList& records, const CPtrList* pSorted,
                         CMapPtrToPtr& sortedNodes, const CMapStringToPtr& index, const char* pszId,
                         CKTranRec* pRecord)
{
    if (bCursorInSortedList)
        return KFindRecordNode(records, index, pszId, pRecord);
    return KHasEntries(pSorted) ? KSortedNodeOf(*pSorted, sortedNodes, pRecord) : nullptr;
}

// Removes the index entry that designates the record's node. It is normally
// the one under the record's id. An entry there that leads to no node goes
// as well: it is what renaming a record whose id had no entry leaves, and
// kept it would refuse the id for good. SetRecordId may have handed that id to
// another record; that record's entry stays, so it can still be found. Such
// a clash can also have moved this record's entry under another key (a
// record that still held the shared id renamed itself and carried the entry
// along): an entry left there would lead to the released node, so it is
// searched for. Only ids given twice, or a lost id, lead to the search; an
// ordinary deletion stays a single lookup.
void RemoveIndexEntry(CMapStringToPtr& index, const char* pszId, POSITION posRecordNode)
{
    void* pPosition = nullptr;
    if (pszId != nullptr && index.Lookup(pszId, pPosition)) {
        if (pPosition == posRecordNode) {
            index.RemoveKey(pszId);
            return;
        }
        if (pPosition == nullptr)
            index.RemoveKey(pszId);
    }
    if (posRecordNode == nullptr)
        return;
    // Entries are moved, never duplicated, so at most one designates the node.
    POSITION pos = index.GetStartPosition();
    while (pos != nullptr) {
        const char* pszKey = nullptr;
        index.GetNextAssoc(pos, pszKey, pPosition);
        if (pPosition == posRecordNode) {
            index.RemoveKey(pszKey);
            return;
        }
    }
}

}  // namespace

KRETURNCODE CKTranDB::DeleteCurrentRecord()
{
    if (!m_bOpen)
        return KRefuseClosedDb();
    if (m_pRecordList->IsEmpty())
        return KFail(KERR_DB_EMPTY, "CKTranDB::DeleteCurrentRecord : Database is empty\n");
    if (m_posCurrent == nullptr)
        return (m_posNext != nullptr && m_posPrev == nullptr) ? KRC_BOF : KRC_EOF;

    CPtrList& list = KListHolding(m_pSortedList, *m_pRecordList, m_posCurrent);
    const bool bInSortedList = &list != m_pRecordList;
    CKTranRec* pRecord = KRecordAt(list, m_posCurrent);
    const POSITION posSuccessor = KSuccessor(list, m_posCurrent);
    if (pRecord != nullptr) {
        const char* pszId = RecordIdOf(*pRecord);
        const POSITION posOther = NodeInOtherList(bInSortedList, *m_pRecordList, m_pSortedList, m_SortedNodes,
                                                  *m_pRecordIdMap, pszId, pRecord);
        const POSITION posRecordNode = bInSortedList ? posOther : m_posCurrent;
        if (posOther != nullptr)
            (bInSortedList ? *m_pRecordList : *m_pSortedList).RemoveAt(posOther);
        RemoveIndexEntry(*m_pRecordIdMap, pszId, posRecordNode);
        m_SortedNodes.RemoveKey(pRecord);
    }
    list.RemoveAt(m_posCurrent);
    delete pRecord;

    // The cursor moves on to the successor in the list it stands in; the
    // previous node is still the one before it.
    m_posCurrent = posSuccessor;
    m_posNext = posSuccessor;
    if (posSuccessor == nullptr)
        return KRC_EOF;
    m_posNext = KSuccessor(list, posSuccessor);
    return KRC_OK;
}

KRETURNCODE CKTranDB::DeleteAllRecords()
{
    if (!m_bOpen)
        return KRefuseClosedDb();
    if (m_pRecordList->IsEmpty())
        return KRC_OK;
    for (POSITION pos = m_pRecordList->GetHeadPosition(); pos != nullptr;)
        delete static_cast<CKTranRec*>(m_pRecordList->GetNext(pos));
    m_pRecordList->RemoveAll();
    if (m_pSortedList != nullptr)
        m_pSortedList->RemoveAll();
    m_SortedNodes.RemoveAll();
    m_pRecordIdMap->RemoveAll();
    m_posCurrent = m_pRecordList->GetHeadPosition();
    m_posPrev = nullptr;
    m_posNext = nullptr;
    return KRC_OK;
}
