/*
 * Keeps a plain picture of a database and works out the result, error code, log message and record
 * that an operation must give, as an SExpect. Adding, deleting and renaming change the record list
 * and the id index; the moves shift a cursor of three neighbouring pointers over the record list
 * or over the status list that BeginStatusLoop builds. The methods that return an SExpect test for
 * a closed database first. Resync takes over lists handed in from outside, as after a fault.
 * Records are bare pointers that no method here frees.
 */
#include "ModelDb.h"

#include <algorithm>
#include <cstring>

#include "afxdate.h"

namespace {

bool IsStripped(char ch)
{
    // strchr also finds the terminating zero of the set, so without the first test a zero byte
    // inside a string would be stripped too.
    return ch != '\0' && std::strchr(" .,;-()'\r\n\t~!@#$%^&*_+=<>?/", ch) != nullptr;
}

char FoldAscii(char ch)
{
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

std::string Stripped(const std::string& str)
{
    std::string strOut;
    for (char ch : str)
        if (!IsStripped(ch))
            strOut += ch;
    return strOut;
}

// Strings match leniently: letter case and the strip set do not count. For
// the strict code, two empty strings as given do not match.
bool StringsEqual(const std::string& a, const std::string& b, bool bEmptyEqual)
{
    // With bEmptyEqual false, "" against "" fails here, yet "-" against "" matches below, since
    // both are empty once stripped. "A-1" and "a1" match the same way.
    if (EqualNoCase(a, b))
        return bEmptyEqual || !a.empty();
    return EqualNoCase(Stripped(a), Stripped(b));
}

bool ValuesEqual(KFIELDTYPE eType, const SModelValue& a, const SModelValue& b, bool bEmptyEqual)
{
    switch (eType) {
    case KFT_INTEGER: return a.nValue == b.nValue;
    case KFT_FLOAT: return a.dValue == b.dValue;
    case KFT_BOOLEAN: return a.bValue == b.bValue;
    case KFT_STRING: return StringsEqual(a.strBytes, b.strBytes, bEmptyEqual);
    // Two binary values match whatever their bytes; RecordsEqual still asks that both records have
    // one.
    case KFT_BINARY: return true;
    default: return a.dValue == b.dValue;   // the date types and spans
    }
}

constexpr std::uint32_t kAlwaysExcluded[] = {2, 3, 5, 6, 7, 204};

}  // namespace

CModelDb::CModelDb(unsigned nApplicationType, bool bExclusion, bool bSortFieldsKnown)
    : m_nApplicationType(nApplicationType), m_bExclusion(bExclusion), m_bSortFieldsKnown(bSortFieldsKnown)
{
}

// Null means either that the record is last or that it is not in the list; Before does the same at
// the front.
SModelRec* CModelDb::After(const std::vector<SModelRec*>& list, const SModelRec* pRecord) const
{
    auto it = std::find(list.begin(), list.end(), pRecord);
    return (it == list.end() || it + 1 == list.end()) ? nullptr : *(it + 1);
}

SModelRec* CModelDb::Before(const std::vector<SModelRec*>& list, const SModelRec* pRecord) const
{
    auto it = std::find(list.begin(), list.end(), pRecord);
    return (it == list.end() || it == list.begin()) ? nullptr : *(it - 1);
}

// The neighbours must come from the list that bInSorted names, because later moves look for the
// next neighbour in that list.
void CModelDb::Place(bool bInSorted, SModelRec* pPrev, SModelRec* pCur, SModelRec* pNext)
{
    m_bInSorted = bInSorted;
    m_pPrev = pPrev;
    m_pCur = pCur;
    m_pNext = pNext;
}

SModelRec* CModelDb::FindById(const std::string& strId) const
{
    auto it = m_index.find(strId);
    return it == m_index.end() ? nullptr : it->second;
}

void CModelDb::SetRecordId(SModelRec& record, const std::string& strId)
{
    if (record.bHasId && record.strId == strId)
        return;
    SModelRec* pEntry = nullptr;
    if (record.bHasId) {
        auto it = m_index.find(record.strId);
        if (it != m_index.end()) {
            pEntry = it->second;
            m_index.erase(it);
        }
    }
    // The entry moves with whatever it designates, which need not be this record. If B is renamed
    // to "r1" while A has that id, "r1" leads to B; renaming A to "r2" then carries B's entry to
    // "r2". An id without an entry leaves a null one under the new id.
    m_index[strId] = pEntry;
    record.bHasId = true;
    record.strId = strId;
}

// A deleted record takes the entry that designates it along, wherever an id
// clash has moved it, and an entry under its id that designates no record;
// another record's entry under its id stays.
void CModelDb::RemoveIndexEntry(const SModelRec& record)
{
    if (record.bHasId) {
        auto it = m_index.find(record.strId);
        if (it != m_index.end() && (it->second == &record || it->second == nullptr)) {
            const bool bOwn = it->second == &record;
            m_index.erase(it);
            // After dropping an entry that designates no record the scan below still runs, as the
            // record's own entry may stand under another id.
            if (bOwn)
                return;
        }
    }
    for (auto it = m_index.begin(); it != m_index.end(); ++it) {
        if (it->second == &record) {
            m_index.erase(it);
            return;
        }
    }
}

SExpect CModelDb::RefuseAdd(const std::string& strId) const
{
    if (!m_bOpen)
        return NotOpen();
    if (HasEntry(strId))
        return {KRC_ERROR, KERR_BAD_RECORD_ID, false, nullptr, "CKTranDB::AddNew : Duplicate record Id - " + strId + "\n"};
    // No record is named yet: the caller has to fill in pOut, because CApiRun::Check fails on a
    // null one when the out-parameter counts as written.
    return {KRC_OK, 0, true, nullptr};
}

// Call only after RefuseAdd has agreed, since an entry already under the id would be overwritten.
// The cursor goes to the record list even during a status walk, and the status list does not gain
// the new record.
void CModelDb::Add(SModelRec* pRecord)
{
    SModelRec* pFormerTail = m_records.empty() ? nullptr : m_records.back();
    m_records.push_back(pRecord);
    m_index[pRecord->strId] = pRecord;
    Place(false, pFormerTail, pRecord, nullptr);
}

SExpect CModelDb::DeleteCurrent()
{
    if (!m_bOpen)
        return NotOpen();
    if (m_records.empty())
        return {KRC_ERROR, KERR_DB_EMPTY, false, nullptr, "CKTranDB::DeleteCurrentRecord : Database is empty\n"};
    if (m_pCur == nullptr)
        return {NoCurrent(), 0, false, nullptr};
    SModelRec* pDeleted = m_pCur;
    // The successor has to be found while the deleted record is still in its list; afterwards
    // After would return null.
    SModelRec* pSuccessor = After(CursorList(), pDeleted);
    RemoveIndexEntry(*pDeleted);
    m_records.erase(std::find(m_records.begin(), m_records.end(), pDeleted));
    auto itSorted = std::find(m_sorted.begin(), m_sorted.end(), pDeleted);
    if (itSorted != m_sorted.end())
        m_sorted.erase(itSorted);
    // m_pPrev stays as it was. Deleting b from a, b, c leaves a/c/-, and deleting c leaves b/-/-
    // with KRC_EOF, from where MovePrev returns to b.
    m_pCur = pSuccessor;
    m_pNext = pSuccessor != nullptr ? After(CursorList(), pSuccessor) : nullptr;
    const KRETURNCODE rc = pSuccessor != nullptr ? KRC_OK : KRC_EOF;
    // Asking a record without an id for it reports the record's own failure,
    // and the deletion goes on.
    if (!pDeleted->bHasId)
        return {rc, KERR_BAD_RECORD_ID, false, nullptr, "CKTranRec::GetRecordId : Invalid record Id\n"};
    return {rc, 0, false, nullptr};
}

SExpect CModelDb::DeleteAll()
{
    if (!m_bOpen)
        return NotOpen();
    if (!m_records.empty()) {
        m_records.clear();
        m_sorted.clear();
        m_index.clear();
        Place(false, nullptr, nullptr, nullptr);
    }
    return {KRC_OK, 0, false, nullptr};
}

SExpect CModelDb::MoveFirst()
{
    if (!m_bOpen)
        return NotOpen();
    if (m_records.empty())
        return {KRC_EOF, 0, false, nullptr};
    // A status list that is not empty takes precedence, so this is how a cursor enters it;
    // MoveNext and MovePrev stay in the list they are in.
    const bool bSorted = !m_sorted.empty();
    const std::vector<SModelRec*>& list = bSorted ? m_sorted : m_records;
    Place(bSorted, nullptr, list.front(), After(list, list.front()));
    return {KRC_OK, 0, true, m_pCur};
}

SExpect CModelDb::MoveLast()
{
    if (!m_bOpen)
        return NotOpen();
    if (m_records.empty())
        return {KRC_EOF, 0, false, nullptr};
    const bool bSorted = !m_sorted.empty();
    const std::vector<SModelRec*>& list = bSorted ? m_sorted : m_records;
    Place(bSorted, Before(list, list.back()), list.back(), nullptr);
    return {KRC_OK, 0, true, m_pCur};
}

SExpect CModelDb::MoveNext()
{
    if (!m_bOpen)
        return NotOpen();
    if (m_records.empty())
        return {KRC_EOF, 0, false, nullptr};
    if (m_pNext == nullptr) {
        // Stepping off the end keeps the last record as the previous one, so MovePrev comes back
        // to it. A second MoveNext there changes nothing. MovePrev mirrors this at the front.
        if (m_pCur != nullptr) {
            m_pPrev = m_pCur;
            m_pCur = nullptr;
        }
        return {KRC_EOF, 0, false, nullptr};
    }
    m_pPrev = m_pCur;
    m_pCur = m_pNext;
    m_pNext = After(CursorList(), m_pCur);
    return {KRC_OK, 0, true, m_pCur};
}

SExpect CModelDb::MovePrev()
{
    if (!m_bOpen)
        return NotOpen();
    if (m_records.empty())
        return {KRC_EOF, 0, false, nullptr};
    if (m_pPrev == nullptr) {
        if (m_pCur != nullptr) {
            m_pNext = m_pCur;
            m_pCur = nullptr;
        }
        return {KRC_BOF, 0, false, nullptr};
    }
    m_pNext = m_pCur;
    m_pCur = m_pPrev;
    m_pPrev = Before(CursorList(), m_pCur);
    return {KRC_OK, 0, true, m_pCur};
}

SExpect CModelDb::GoTo(const std::string& strId)
{
    if (!m_bOpen)
        return NotOpen();
    SModelRec* pRecord = FindById(strId);
    if (pRecord == nullptr)
        return {KRC_ERROR, KERR_RECORD_NOT_FOUND, false, nullptr};
    // The cursor leaves a status walk here: the next moves follow record order, though the status
    // list itself is kept until it is ended.
    Place(false, Before(m_records, pRecord), pRecord, After(m_records, pRecord));
    return {KRC_OK, 0, true, pRecord};
}

SExpect CModelDb::Current() const
{
    if (!m_bOpen)
        return NotOpen();
    if (m_pCur == nullptr)
        return {NoCurrent(), 0, false, nullptr};
    return {KRC_OK, 0, true, m_pCur};
}

void CModelDb::Open()
{
    // Opening an open database must not move the cursor; only a real opening puts it on the first
    // record.
    if (m_bOpen)
        return;
    m_bOpen = true;
    SModelRec* pHead = m_records.empty() ? nullptr : m_records.front();
    Place(false, nullptr, pHead, pHead != nullptr ? After(m_records, pHead) : nullptr);
}

// Only the cursor is lost; records, index and status list outlast the closing.
void CModelDb::Close()
{
    m_bOpen = false;
    Place(false, nullptr, nullptr, nullptr);
}

bool CModelDb::IsCompared(std::size_t nField) const
{
    // The type 20 test comes first because it holds without exclusion as well. With exclusion on,
    // application type 1 compares eight of the ten fields: "t" drops out by its flag and "ts" by
    // its code.
    const std::uint32_t dwCode = FuzzFieldCode(nField);
    if (m_nApplicationType == 20 && dwCode != 711)
        return false;
    if (!m_bExclusion)
        return true;
    if (std::find(std::begin(kAlwaysExcluded), std::end(kAlwaysExcluded), dwCode) != std::end(kAlwaysExcluded))
        return false;
    return (g_aFuzzFields[nField].dwFlags & KFF_NO_COMPARE) == 0 || dwCode == 711;
}

bool CModelDb::RecordsEqual(const SModelRec& first, const SModelRec& second) const
{
    bool bCompared = false;
    for (std::size_t nField = 0; nField < kFuzzFieldCount; ++nField) {
        if (!IsCompared(nField))
            continue;
        const OptValue& a = first.values[nField];
        const OptValue& b = second.values[nField];
        // A value missing from both records fails the match too, so a record with a gap in a
        // compared field does not even match itself.
        if (!a || !b || !ValuesEqual(g_aFuzzFields[nField].eType, *a, *b, FuzzFieldCode(nField) != 711))
            return false;
        bCompared = true;
    }
    return bCompared;
}

SExpect CModelDb::Match(const SModelRec& given) const
{
    if (!m_bOpen)
        return NotOpen();
    // The first match in record order wins, and the given record is not skipped, so it can be its
    // own answer.
    for (const SModelRec* pCandidate : m_records)
        if (RecordsEqual(given, *pCandidate))
            return {KRC_OK, 0, true, pCandidate};
    return {KRC_NODATA, 0, false, nullptr};
}

// The key of the date sort: the date field's day number (0.0 when there is
// none), and for application type 2 with the time field's time of day in
// whole seconds, where both lie inside the calendar.
double CModelDb::SortKey(const SModelRec& record) const
{
    // These numbers are positions in g_aFuzzFields: 5 is "d", 7 is "dt" and, below, 6 is "tm".
    // Reordering the schema would break the sort key.
    const std::size_t nDate = m_nApplicationType == 2 ? 5 : 7;
    const OptValue& date = record.values[nDate];
    if (!date || date->dValue == KDATE_NONE)
        return 0.0;
    const OptValue& time = record.values[6];
    if (m_nApplicationType != 2 || !time || time->dValue == KDATE_NONE)
        return date->dValue;
    const COleDateTime dtDate(date->dValue);
    const COleDateTime dtTime(time->dValue);
    COleDateTime dtMerged;
    // Only the day of the one and the time of the other are used: day 2.0 with time 0.5 gives 2.5.
    // A date that cannot be put together falls back to the plain date value.
    if (dtMerged.SetDateTime(dtDate.GetYear(), dtDate.GetMonth(), dtDate.GetDay(), dtTime.GetHour(),
                             dtTime.GetMinute(), dtTime.GetSecond()) != 0)
        return date->dValue;
    return dtMerged.m_dt;
}

// The exchange sort fixes the order of equal keys too, so the model makes
// the same comparisons and swaps.
void CModelDb::SortGroup(std::vector<SModelRec*>& group)
{
    if (m_nApplicationType != 2 && m_nApplicationType != 3)
        return;
    if (!m_bSortFieldsKnown) {
        // The search for the sort fields walks the schema, which a closed
        // database refuses.
        if (!m_bOpen)
            return;
        m_bSortFieldsKnown = true;
    }
    // Equal keys may change places: 2a, 2b, 1 becomes 1, 2b, 2a, because the first swap throws 2a
    // to the end. A stable sort would give 1, 2a, 2b and disagree with the real database.
    for (std::size_t i = 0; i + 1 < group.size(); ++i)
        for (std::size_t j = i + 1; j < group.size(); ++j)
            if (COleDateTime(SortKey(*group[i])) > COleDateTime(SortKey(*group[j])))
                std::swap(group[i], group[j]);
}

void CModelDb::BeginStatusLoop(bool bSortByDate)
{
    EndStatusLoop();
    // With fewer than two records the status list stays empty, and the moves use the record list.
    if (m_records.size() < 2)
        return;
    std::vector<SModelRec*> aGroups[3];   // statuses 3, 2, 1
    for (SModelRec* pRecord : m_records) {
        // Status 4 goes straight to the front in record order and is not date-sorted. Records with
        // statuses 1, 4, 3, 4 are walked as 4, 4, 3, 1; a status outside these four leaves its
        // record out of the walk.
        if (pRecord->eStatus == KRECSTATUS_4)
            m_sorted.push_back(pRecord);
        else if (pRecord->eStatus >= KRECSTATUS_1 && pRecord->eStatus <= KRECSTATUS_3)
            aGroups[KRECSTATUS_3 - pRecord->eStatus].push_back(pRecord);
    }
    for (std::vector<SModelRec*>& group : aGroups) {
        if (group.empty())
            continue;
        if (bSortByDate)
            SortGroup(group);
        m_sorted.insert(m_sorted.end(), group.begin(), group.end());
    }
}

// Emptying the list leaves a cursor that stood in it nowhere.
void CModelDb::EndStatusLoop()
{
    // A cursor standing in the record list keeps its place, since its neighbours do not depend on
    // the list being emptied.
    if (m_bInSorted && (m_pPrev != nullptr || m_pCur != nullptr || m_pNext != nullptr))
        Place(false, nullptr, nullptr, nullptr);
    m_bInSorted = false;
    m_sorted.clear();
}

void CModelDb::Resync(const std::vector<SModelRec*>& records, const IdIndex& index)
{
    m_records = records;
    m_index = index;
    m_sorted.clear();
    // The cursor stands before the first record: there is no current one, and MoveNext yields the
    // head.
    Place(false, nullptr, nullptr, m_records.empty() ? nullptr : m_records.front());
}

std::string CModelDb::CursorText() const
{
    // The quotes tell a record with an empty id, '', from no record, shown as a bare dash.
    auto name = [](const SModelRec* p) { return p == nullptr ? std::string("-") : "'" + p->strId + "'"; };
    return std::string(m_bInSorted ? "status list " : "record list ") + name(m_pPrev) + "/" + name(m_pCur) + "/" +
           name(m_pNext);
}
