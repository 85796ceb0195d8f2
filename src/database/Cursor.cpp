// The database's single cursor: the walk over the records, the jump to a
// record by id, and the questions about where the cursor stands.
//
// When no record is current, previous and next tell where the cursor is:
// after the last record (previous only), before the first (next only), or
// nowhere (neither).
#include "KTranDB.h"

#include "StoreCommon.h"

// The emptiness test is on the record list even while the walk starts from
// the status-ordered list: that list is never filled without records.
KRETURNCODE CKTranDB::MoveFirst(CKTranRec*& pRecord)
{
    if (!m_bOpen)
        return KRefuseClosedDb();
    if (m_pRecordList->IsEmpty())
        return KRC_EOF;
    const CPtrList& list = KHasEntries(m_pSortedList) ? *m_pSortedList : *m_pRecordList;
    m_posCurrent = list.GetHeadPosition();
    m_posPrev = nullptr;
    m_posNext = KSuccessor(list, m_posCurrent);
    pRecord = KRecordAt(list, m_posCurrent);
    return KRC_OK;
}

KRETURNCODE CKTranDB::MoveLast(CKTranRec*& pRecord)
{
    if (!m_bOpen)
        return KRefuseClosedDb();
    if (m_pRecordList->IsEmpty())
        return KRC_EOF;
    const CPtrList& list = KHasEntries(m_pSortedList) ? *m_pSortedList : *m_pRecordList;
    m_posCurrent = list.GetTailPosition();
    m_posPrev = KPredecessor(list, m_posCurrent);
    m_posNext = nullptr;
    pRecord = KRecordAt(list, m_posCurrent);
    return KRC_OK;
}

KRETURNCODE CKTranDB::MoveNext(CKTranRec*& pRecord)
{
    if (!m_bOpen)
        return KRefuseClosedDb();
    if (m_pRecordList->IsEmpty())
        return KRC_EOF;
    if (m_posNext == nullptr) {
        // Running off the end keeps the last node as previous, so that
        // MovePrev comes back to it.
        if (m_posCurrent != nullptr) {
            m_posPrev = m_posCurrent;
            m_posCurrent = nullptr;
        }
        return KRC_EOF;
    }
    const CPtrList& list = KListHolding(m_pSortedList, *m_pRecordList, m_posNext);
    m_posPrev = m_posCurrent;
    m_posCurrent = m_posNext;
    m_posNext = KSuccessor(list, m_posCurrent);
    pRecord = KRecordAt(list, m_posCurrent);
    return KRC_OK;
}

// MovePrev on an empty database says EOF, not BOF: there is nothing to be
// before.
KRETURNCODE CKTranDB::MovePrev(CKTranRec*& pRecord)
{
    if (!m_bOpen)
        return KRefuseClosedDb();
    if (m_pRecordList->IsEmpty())
        return KRC_EOF;
    if (m_posPrev == nullptr) {
        if (m_posCurrent != nullptr) {
            m_posNext = m_posCurrent;
            m_posCurrent = nullptr;
        }
        return KRC_BOF;
    }
    const CPtrList& list = KListHolding(m_pSortedList, *m_pRecordList, m_posPrev);
    m_posNext = m_posCurrent;
    m_posCurrent = m_posPrev;
    m_posPrev = KPredecessor(list, m_posCurrent);
    pRecord = KRecordAt(list, m_posCurrent);
    return KRC_OK;
}

// The index holds record-list nodes only, so a jump always lands the cursor
// back on the record list. An unknown id is an ordinary answer, hence no
// message.
KRETURNCODE CKTranDB::GoToRecord(const char* pszRecordId, CKTranRec*& pRecord)
{
    if (!m_bOpen)
        return KRefuseClosedDb();
    void* pPosition = nullptr;
    if (pszRecordId == nullptr || !m_pRecordIdMap->Lookup(pszRecordId, pPosition) || pPosition == nullptr) {
        SetLastKestError(KERR_RECORD_NOT_FOUND);
        return KRC_ERROR;
    }
    POSITION pos = static_cast<POSITION>(pPosition);
    m_posCurrent = pos;
    m_posPrev = KPredecessor(*m_pRecordList, pos);
    m_posNext = KSuccessor(*m_pRecordList, pos);
    pRecord = KRecordAt(*m_pRecordList, pos);
    return KRC_OK;
}

KRETURNCODE CKTranDB::GetCurrentRecord(CKTranRec*& pRecord)
{
    if (!m_bOpen)
        return KRefuseClosedDb();
    if (m_posCurrent == nullptr)
        return (m_posNext != nullptr && m_posPrev == nullptr) ? KRC_BOF : KRC_EOF;
    const CPtrList& list = KListHolding(m_pSortedList, *m_pRecordList, m_posCurrent);
    pRecord = KRecordAt(list, m_posCurrent);
    if (pRecord == nullptr)
        return KFail(KERR_BAD_POSITION,
                     "CKTranDB::GetCurrentRecord : Invalid record position. Could not perform the required operation\n");
    return KRC_OK;
}

int CKTranDB::IsEof()
{
    return m_posCurrent == nullptr && m_posNext == nullptr;
}

int CKTranDB::IsBof()
{
    return m_posCurrent == nullptr && m_posPrev == nullptr;
}

// Answered whatever state the database is in, also once its containers
// have been released.
int CKTranDB::GetRecordCount()
{
    return m_pRecordList != nullptr ? m_pRecordList->GetCount() : 0;
}
