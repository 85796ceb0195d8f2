// The status-ordered walk: a second list of the records, status 4 first,
// then 3, 2 and 1, which the cursor follows while it holds records. It only
// refers to records of the record list and owns none.
#include <initializer_list>

#include "KTranDB.h"
#include "database/SortedNodes.h"

namespace {

// The groups of statuses 3, 2 and 1, which may be date-sorted; status-4
// records go straight to the list. The arrays release their memory however
// the loop is left.
struct CStatusGroups {
    CPtrArray status3;
    CPtrArray status2;
    CPtrArray status1;

    CPtrArray* For(KRECORDSTATUS eStatus)
    {
        switch (eStatus) {
        case KRECSTATUS_3: return &status3;
        case KRECSTATUS_2: return &status2;
        case KRECSTATUS_1: return &status1;
        default: return nullptr;
        }
    }
};

// Emptying the list releases its nodes. A cursor that stood in it would be
// left on released nodes, so it is put nowhere instead; the next walk starts
// with MoveFirst, MoveLast or GoToRecord in any case.
void EmptySortedList(CPtrList& sorted, POSITION& posCurrent, POSITION& posPrev, POSITION& posNext)
{
    if (sorted.Owns(posCurrent) || sorted.Owns(posPrev) || sorted.Owns(posNext)) {
        posCurrent = nullptr;
        posPrev = nullptr;
        posNext = nullptr;
    }
    sorted.RemoveAll();
}

// A walk over part of the records would disagree with the record count, so
// a fill that is left by an exception takes the list back to empty: the
// cursor then walks the record list.
class CFillGuard {
public:
    CFillGuard(CPtrList& sorted, POSITION& posCurrent, POSITION& posPrev, POSITION& posNext)
        : m_sorted(sorted), m_posCurrent(posCurrent), m_posPrev(posPrev), m_posNext(posNext)
    {
    }
    ~CFillGuard()
    {
        if (!m_bDone)
            EmptySortedList(m_sorted, m_posCurrent, m_posPrev, m_posNext);
    }
    void Done() { m_bDone = true; }
    CFillGuard(const CFillGuard&) = delete;
    CFillGuard& operator=(const CFillGuard&) = delete;

private:
    CPtrList& m_sorted;
    POSITION& m_posCurrent;
    POSITION& m_posPrev;
    POSITION& m_posNext;
    bool m_bDone = false;
};

void AppendGroup(CPtrList& list, const CPtrArray& group)
{
    for (int i = 0; i < group.GetSize(); ++i)
        list.AddTail(group.GetAt(i));
}

}  // namespace

KRETURNCODE CKTranDB::BeginRecStatusSortLoop(int bSortByDate)
{
    if (m_pSortedList == nullptr)
        return KRC_OK;
    EmptySortedList(*m_pSortedList, m_posCurrent, m_posPrev, m_posNext);
    m_SortedNodes.RemoveAll();
    // With one record or none there is nothing to order: the cursor then
    // walks the record list itself, whatever the record's status.
    if (m_pRecordList == nullptr || m_pRecordList->GetCount() < 2)
        return KRC_OK;

    CFillGuard guard(*m_pSortedList, m_posCurrent, m_posPrev, m_posNext);
    CStatusGroups groups;
    for (POSITION pos = m_pRecordList->GetHeadPosition(); pos != nullptr;) {
        CKTranRec* pRecord = static_cast<CKTranRec*>(m_pRecordList->GetNext(pos));
        if (pRecord == nullptr)
            continue;
        KRECORDSTATUS eStatus = pRecord->GetRecordStatus();
        if (eStatus == KRECSTATUS_4)
            m_pSortedList->AddTail(pRecord);
        else if (CPtrArray* pGroup = groups.For(eStatus))
            pGroup->Add(pRecord);
    }

    for (CPtrArray* pGroup : {&groups.status3, &groups.status2, &groups.status1}) {
        if (pGroup->GetSize() == 0)
            continue;
        // A group the sort does not apply to keeps record-list order.
        if (bSortByDate)
            SortByDate(*pGroup);
        AppendGroup(*m_pSortedList, *pGroup);
    }
    guard.Done();
    return KRC_OK;
}

KRETURNCODE CKTranDB::EndRecStatusSortLoop()
{
    if (m_pSortedList != nullptr)
        EmptySortedList(*m_pSortedList, m_posCurrent, m_posPrev, m_posNext);
    m_SortedNodes.RemoveAll();
    return KRC_OK;
}
