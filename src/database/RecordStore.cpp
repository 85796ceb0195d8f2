// Creating records: AddNew with a generated or the caller's id, and
// CopyRecord. A new record goes to the tail of the record list and into the
// record id index, and the cursor moves onto it.
#include "KTranDB.h"

#include "database/match/MatchIndex.h"
#include "StoreCommon.h"

namespace {

constexpr const char g_szLowMemoryGenerated[] = "CKTranDB::AddNew : Low memory. Unable to allocate required memory\n";
// The caller's-id form has always had a space before the line end; callers
// match the text as it is.
constexpr const char g_szLowMemoryGivenId[] = "CKTranDB::AddNew : Low memory. Unable to allocate required memory \n";

// What adding a record touches, handed over by both AddNew forms so that
// they share one implementation.
struct CRecordStore {
    CPtrList& records;
    CMapStringToPtr& index;
    const CMapStringToPtr* pFieldMap;
    POSITION& posCurrent;
    POSITION& posPrev;
    POSITION& posNext;
};

// A record that could not be entered whole is taken back, so that a failed
// AddNew leaves the list, the index and the cursor as they were.
void TakeBack(CPtrList& records, POSITION pos, CKTranRec*& pRecord)
{
    if (pos != nullptr)
        records.RemoveAt(pos);
    delete pRecord;
    pRecord = nullptr;
}

// The record constructor cannot report that its id copy or its value array
// failed: it leaves the record without it, and the failing call has set the
// last-error code. So the code is cleared for the construction and read
// back into nFault (0: the record is whole); the caller's code is put back.
CKTranRec* NewRecord(CRecordStore& store, const char* pszId, unsigned& nFault)
{
    const unsigned nCallersCode = GetLastKestError();
    SetLastKestError(0);
    CKTranRec* pNew = nullptr;
    try {
        pNew = new CKTranRec(pszId, &store.index, store.pFieldMap);
    } catch (...) {
        SetLastKestError(nCallersCode);
        throw;
    }
    nFault = GetLastKestError();
    SetLastKestError(nCallersCode);
    return pNew;
}

// A record without its id could never leave the index again, and one
// without its value array could hold no value, so either fails the add.
// Only running out of memory is reported as such; for any other fault the
// code that the failing call set stays.
KRETURNCODE ReportPartLost(unsigned nFault, const char* pszLowMemory)
{
    if (nFault == KERR_LOW_MEMORY)
        return KFail(KERR_LOW_MEMORY, pszLowMemory);
    return KFail(nFault, "CKTranDB::AddNew : Unknown error\n");
}

// Creates the record, appends it and indexes it; on any failure nothing is
// left behind. The index insertion is the last step that can raise, and a
// map that raises is left unchanged, so the index never needs undoing.
KRETURNCODE EnterRecord(CRecordStore& store, const char* pszId, const char* pszLowMemory, CKTranRec*& pNew,
                        POSITION& posNew)
{
    pNew = nullptr;
    posNew = nullptr;
    try {
        unsigned nFault = 0;
        pNew = NewRecord(store, pszId, nFault);
        if (nFault != 0) {
            TakeBack(store.records, posNew, pNew);
            return ReportPartLost(nFault, pszLowMemory);
        }
        posNew = store.records.AddTail(pNew);
        if (posNew == nullptr) {
            TakeBack(store.records, posNew, pNew);
            return KFail(KERR_ADD_FAILED, "CKTranDB::AddNew : Unable to add record\n");
        }
        store.index.SetAt(pszId, posNew);
        return KRC_OK;
    } catch (CMemoryException* e) {
        e->Delete();
        TakeBack(store.records, posNew, pNew);
        return KFail(KERR_LOW_MEMORY, pszLowMemory);
    } catch (CException*) {
        // Only running out of memory is this operation's to report.
        TakeBack(store.records, posNew, pNew);
        throw;
    }
}

KRETURNCODE AddRecord(CRecordStore& store, const char* pszId, const char* pszLowMemory, CKTranRec*& pRecord)
{
    void* pExisting = nullptr;
    if (store.index.Lookup(pszId, pExisting))
        return KFail(KERR_BAD_RECORD_ID, "CKTranDB::AddNew : Duplicate record Id - %s\n", pszId);

    CKTranRec* pNew = nullptr;
    POSITION posNew = nullptr;
    const KRETURNCODE rc = EnterRecord(store, pszId, pszLowMemory, pNew, posNew);
    if (rc != KRC_OK)
        return rc;
    store.posCurrent = posNew;
    store.posPrev = KPredecessor(store.records, posNew);
    store.posNext = nullptr;
    pRecord = pNew;
    return KRC_OK;
}

// A record the database made reports its changes to the database's match
// index from the start.
KRETURNCODE AdoptIfAdded(CKMatchIndex* pMatchIndex, KRETURNCODE rc, CKTranRec* pRecord)
{
    if (rc == KRC_OK && pMatchIndex != nullptr)
        pMatchIndex->Adopt(*pRecord);
    return rc;
}

}  // namespace

KRETURNCODE CKTranDB::AddNew(CKTranRec*& pRecord)
{
    if (!m_bOpen)
        return KRefuseClosedDb();
    CString strId;
    const KRETURNCODE rc = GenerateUniqueString(strId);
    if (rc != KRC_OK)
        return rc;
    CRecordStore store{*m_pRecordList, *m_pRecordIdMap, m_pFieldMap, m_posCurrent, m_posPrev, m_posNext};
    const KRETURNCODE rcAdd = AddRecord(store, strId, g_szLowMemoryGenerated, pRecord);
    return AdoptIfAdded(m_pMatchIndex, rcAdd, pRecord);
}

// Any other id is accepted as it is: the empty string is an id, and ids
// that differ only in letter case are different ids.
KRETURNCODE CKTranDB::AddNew(const char* pszRecordId, CKTranRec*& pRecord)
{
    if (!m_bOpen)
        return KRefuseClosedDb();
    if (pszRecordId == nullptr)
        return KFail(KERR_BAD_RECORD_ID, "CKTranDB::AddNew : Invalid record Id\n");
    CRecordStore store{*m_pRecordList, *m_pRecordIdMap, m_pFieldMap, m_posCurrent, m_posPrev, m_posNext};
    const KRETURNCODE rcAdd = AddRecord(store, pszRecordId, g_szLowMemoryGivenId, pRecord);
    return AdoptIfAdded(m_pMatchIndex, rcAdd, pRecord);
}

// Only field values travel: the copy keeps its own new id and the initial
// attributes. It stops at the first field the source holds no value for (or
// cannot give, or the copy refuses), keeping what was copied so far; the
// copy stays in the database in every case and the cursor on it.
KRETURNCODE CKTranDB::CopyRecord(CKTranRec* pSource, CKTranRec*& pCopy)
{
    if (!m_bOpen)
        return KRefuseClosedDb();
    if (pSource == nullptr)
        return KFail(KERR_BAD_POINTER, "CKTranDB::CopyRecord : Invalid record\n");
    KRETURNCODE rc = AddNew(pCopy);
    if (rc != KRC_OK)
        return rc;

    CString strFieldId;
    CString strName;
    KFIELDTYPE eType = KFT_INTEGER;
    unsigned long dwFlags = 0;
    unsigned short wDisplayOrder = 0;
    for (rc = pSource->GetFirstFieldInfo(strFieldId, strName, eType, dwFlags, wDisplayOrder); rc == KRC_OK;
         rc = pSource->GetNextFieldInfo(strFieldId, strName, eType, dwFlags, wDisplayOrder)) {
        const tagKFIELD* pValue = nullptr;
        KRETURNCODE rcField = pSource->GetField(strFieldId, eType, pValue);
        if (rcField != KRC_OK)
            return rcField;
        // A recurring object that claims a value but hands out none has
        // nothing to copy.
        if (pValue == nullptr)
            return KRC_NODATA;
        rcField = pCopy->SetField(strFieldId, eType, *pValue);
        if (rcField != KRC_OK)
            return rcField;
    }
    return KRC_OK;
}
