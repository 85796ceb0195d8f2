// Construction, copying and destruction of a record, and the creation and
// release of its value array.
#include <utility>

#include "KLog.h"
#include "database/match/MatchIndex.h"
#include "KTranDB.h"
#include "OwnedString.h"
#include "RecordValues.h"

CKTranRec::CKTranRec(CMapStringToPtr* pRecordIdMap, const CMapStringToPtr* pFieldMap)
    : CKTranRec(nullptr, pRecordIdMap, pFieldMap)
{
}

CKTranRec::CKTranRec(const char* pszRecordId, CMapStringToPtr* pRecordIdMap, const CMapStringToPtr* pFieldMap)
    : m_pszRecordId(nullptr),
      m_eRecordStatus(KRECSTATUS_1),
      m_pszModifiedInfo(nullptr),
      m_dwUserData(0),
      m_pRecurring(nullptr),
      m_bRecurring(0),
      m_nMatchEntry(0),
      m_dtRecurringDate(KDATE_NONE),
      m_pszLinkedRecordId(nullptr),
      m_pszSplitTags(nullptr),
      m_posFieldIter(nullptr),
      m_pValues(nullptr),
      m_pRecordIdMap(pRecordIdMap),
      m_pFieldMap(pFieldMap),
      m_pMatchIndex(nullptr)
{
    // Neither failure can be reported from here: a failed copy leaves the
    // record without an id, a failed array leaves it without slots.
    AllocKestString(m_pszRecordId, pszRecordId);
    try {
        AllocRecord();
    } catch (...) {
        // Growing the array is left to the record's creator to catch, but
        // the record never comes into being, so it gives back what it holds.
        KRec::ReleaseValues(m_pValues, m_pFieldMap);
        FreeKestString(m_pszRecordId);
        throw;
    }
}

CKTranRec::CKTranRec(const CKTranRec& src)
    : m_pszRecordId(nullptr),
      m_eRecordStatus(src.m_eRecordStatus),
      m_pszModifiedInfo(nullptr),
      m_dwUserData(src.m_dwUserData),
      m_pRecurring(nullptr),   // never shared: it has one owner
      m_bRecurring(src.m_bRecurring),
      m_nMatchEntry(0),
      m_dtRecurringDate(src.m_dtRecurringDate),
      m_pszLinkedRecordId(nullptr),
      m_pszSplitTags(nullptr),
      m_posFieldIter(nullptr),
      m_pValues(nullptr),
      m_pRecordIdMap(nullptr),   // a copy is in no database
      m_pFieldMap(src.m_pFieldMap),
      m_pMatchIndex(nullptr)   // nor, so, in any match index
{
    try {
        KRec::CopyOwnedString(m_pszRecordId, src.m_pszRecordId);
        KRec::CopyOwnedString(m_pszModifiedInfo, src.m_pszModifiedInfo);
        KRec::CopyOwnedString(m_pszLinkedRecordId, src.m_pszLinkedRecordId);
        KRec::CopyOwnedString(m_pszSplitTags, src.m_pszSplitTags);
        KRec::CopyValues(m_pValues, src.m_pValues, m_pFieldMap);
    } catch (...) {
        // CopyValues cleans up after itself; the strings are ours to drop.
        FreeKestString(m_pszRecordId);
        FreeKestString(m_pszModifiedInfo);
        FreeKestString(m_pszLinkedRecordId);
        FreeKestString(m_pszSplitTags);
        throw;
    }
}

CKTranRec& CKTranRec::operator=(const CKTranRec& src)
{
    if (this == &src)
        return *this;
    // Build the copy first: if it raises, this record is left as it was.
    CKTranRec copy(src);
    std::swap(m_pszRecordId, copy.m_pszRecordId);
    std::swap(m_eRecordStatus, copy.m_eRecordStatus);
    std::swap(m_pszModifiedInfo, copy.m_pszModifiedInfo);
    std::swap(m_dwUserData, copy.m_dwUserData);
    std::swap(m_pRecurring, copy.m_pRecurring);
    std::swap(m_bRecurring, copy.m_bRecurring);
    std::swap(m_dtRecurringDate, copy.m_dtRecurringDate);
    std::swap(m_pszLinkedRecordId, copy.m_pszLinkedRecordId);
    std::swap(m_pszSplitTags, copy.m_pszSplitTags);
    std::swap(m_posFieldIter, copy.m_posFieldIter);
    std::swap(m_pValues, copy.m_pValues);
    std::swap(m_pRecordIdMap, copy.m_pRecordIdMap);
    std::swap(m_pFieldMap, copy.m_pFieldMap);
    // copy now holds what this record held and releases it as any record
    // does, with the old map's types. This record, like any copy, is left
    // without an index: renaming it must not move another record's entry.
    // It is still in its database's list, though, so the match index goes
    // on following it, under its new values.
    NoteMatchChange();
    return *this;
}

CKTranRec::~CKTranRec()
{
    if (m_pMatchIndex != nullptr)
        m_pMatchIndex->Forget(*this);
    if (m_pValues != nullptr)
        FreeRecord();
    else if (m_bRecurring)
        KRec::DeleteRecurring(m_pRecurring);   // FreeRecord would have done it
    // The maps belong to the database, which also takes the record out of
    // its index before deleting it.
    m_pFieldMap = nullptr;
    m_pRecordIdMap = nullptr;
    FreeKestString(m_pszRecordId);
    FreeKestString(m_pszModifiedInfo);
    FreeKestString(m_pszLinkedRecordId);
    FreeKestString(m_pszSplitTags);
}

KRETURNCODE CKTranRec::AllocRecord()
{
    try {
        m_pValues = new CPtrArray;
    } catch (CMemoryException* e) {
        e->Delete();
        return KFail(KERR_LOW_MEMORY, "AllocRecord : Low memory. Unable to allocate required memory IN file\n");
    } catch (CException* e) {
        e->Delete();
        return KFail(KERR_UNKNOWN, "AllocRecord : Unknown error\n");
    }
    // One empty slot per template now in the map; the array never grows
    // afterwards. Not guarded: the creator of the record catches it.
    const int nSlots = GetFieldCount();
    if (nSlots > 0)
        m_pValues->SetSize(nSlots);
    return KRC_OK;
}

KRETURNCODE CKTranRec::FreeRecord()
{
    if (m_pValues == nullptr)
        return KRC_OK;
    // More templates than slots: fields were added after this record was
    // made. Still release whatever has a slot so that nothing is lost, then
    // report it.
    const bool bCorrupt = GetFieldCount() > m_pValues->GetSize();
    KRec::ReleaseValues(m_pValues, m_pFieldMap);
    if (m_bRecurring)
        KRec::DeleteRecurring(m_pRecurring);
    if (bCorrupt)
        return KFail(KERR_DB_CORRUPT, "CKTranRec::FreeRecord : Database is corrupt\n");
    return KRC_OK;
}
