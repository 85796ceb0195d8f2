// Steps shared by the record store, the cursor and matching.
//
// The cursor's three positions designate nodes of one list at a time: the
// record list, or the status-ordered list while a status walk is under way.
// Every step follows the links of the list the node belongs to, which the
// lists answer in constant time.
#ifndef KTRAN_STORECOMMON_H
#define KTRAN_STORECOMMON_H

#include "KLog.h"
#include "KTranDB.h"

inline int KHasEntries(const CPtrList* pList)
{
    return pList != nullptr && !pList->IsEmpty();
}

// The list that holds pos: the status-ordered list when the node is one of
// its own, else the record list.
inline CPtrList& KListHolding(CPtrList* pSorted, CPtrList& records, POSITION pos)
{
    return (KHasEntries(pSorted) && pSorted->Owns(pos)) ? *pSorted : records;
}

inline POSITION KSuccessor(const CPtrList& list, POSITION pos)
{
    list.GetNext(pos);
    return pos;
}

inline POSITION KPredecessor(const CPtrList& list, POSITION pos)
{
    list.GetPrev(pos);
    return pos;
}

inline CKTranRec* KRecordAt(const CPtrList& list, POSITION pos)
{
    return static_cast<CKTranRec*>(list.GetAt(pos));
}

// The record-list node of a record. The id index is the quick way; an
// entry that designates another record's node (a caller gave two records
// one id), or none, falls back to a search.
inline POSITION KFindRecordNode(const CPtrList& records, const CMapStringToPtr& index, const char* pszId,
                                CKTranRec* pRecord)
{
    void* pPosition = nullptr;
    if (pszId != nullptr && index.Lookup(pszId, pPosition) && pPosition != nullptr) {
        POSITION pos = static_cast<POSITION>(pPosition);
        if (records.Owns(pos) && records.GetAt(pos) == pRecord)
            return pos;
    }
    return records.Find(pRecord);
}

#endif
