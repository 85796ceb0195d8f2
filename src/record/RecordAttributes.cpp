// The record's id and the attributes it keeps for its caller.
#include "KLog.h"
#include "KStrCmp.h"
#include "KTranDB.h"
#include "OwnedString.h"

KRETURNCODE CKTranRec::GetRecordId(const char*& pszRecordId)
{
    if (m_pszRecordId == nullptr)
        return KFail(KERR_BAD_RECORD_ID, "CKTranRec::GetRecordId : Invalid record Id\n");
    pszRecordId = m_pszRecordId;
    return KRC_OK;
}

KRETURNCODE CKTranRec::SetRecordId(const char* pszRecordId)
{
    // A record found through the index must always have an id to be found by.
    if (pszRecordId == nullptr)
        return KFail(KERR_BAD_RECORD_ID, "CKTranRec::SetRecordId : Invalid record Id\n");
    if (m_pszRecordId != nullptr && KStrEqual(m_pszRecordId, pszRecordId))
        return KRC_OK;

    // Copied before the old id goes, since the new one may point into it.
    char* pszCopy = nullptr;
    const KRETURNCODE rc = AllocKestString(pszCopy, pszRecordId);

    // The record keeps its place in the database's list under its new id.
    void* pPosition = nullptr;
    const bool bIndexed = m_pszRecordId != nullptr && m_pRecordIdMap != nullptr;
    if (bIndexed && !m_pRecordIdMap->Lookup(m_pszRecordId, pPosition))
        pPosition = nullptr;
    // The new entry goes in before the old one leaves: when the index cannot
    // grow, the record keeps its id and its entry, and is still found.
    if (rc == KRC_OK && m_pRecordIdMap != nullptr) {
        try {
            m_pRecordIdMap->SetAt(pszCopy, pPosition);
        } catch (CException*) {
            FreeKestString(pszCopy);
            throw;
        }
    }
    if (bIndexed)
        m_pRecordIdMap->RemoveKey(m_pszRecordId);
    FreeKestString(m_pszRecordId);
    if (rc != KRC_OK) {
        FreeKestString(pszCopy);
        return rc;
    }
    m_pszRecordId = pszCopy;
    return KRC_OK;
}

KRECORDSTATUS CKTranRec::GetRecordStatus() const { return m_eRecordStatus; }

KRETURNCODE CKTranRec::SetRecordStatus(KRECORDSTATUS eStatus)
{
    m_eRecordStatus = eStatus;
    return KRC_OK;
}

KRETURNCODE CKTranRec::GetModifedInfo(const char*& pszModifiedInfo)
{
    pszModifiedInfo = m_pszModifiedInfo;
    if (m_pszModifiedInfo != nullptr)
        return KRC_OK;
    // Not having it is normal for a fresh record, so no error code.
    KLogError("CKTranRec::GetModifedInfo : Modified Info not available\n");
    return KRC_ERROR;
}

KRETURNCODE CKTranRec::SetModifiedInfo(const char* pszModifiedInfo)
{
    return KRec::ReplaceOwnedString(m_pszModifiedInfo, pszModifiedInfo);
}

KRETURNCODE CKTranRec::GetLinkedRecordId(const char*& pszLinkedRecordId)
{
    if (m_pszLinkedRecordId == nullptr)
        return KFail(KERR_BAD_RECORD_ID, "CKTranRec::GetLinkedRecordId : Invalid linked record Id\n");
    pszLinkedRecordId = m_pszLinkedRecordId;
    return KRC_OK;
}

KRETURNCODE CKTranRec::SetLinkedRecordId(const char* pszLinkedRecordId)
{
    if (pszLinkedRecordId != nullptr && KStrEqual(m_pszLinkedRecordId, pszLinkedRecordId))
        return KRC_OK;
    return KRec::ReplaceOwnedString(m_pszLinkedRecordId, pszLinkedRecordId);
}

KRETURNCODE CKTranRec::GetRecSplitTags(const char*& pszSplitTags)
{
    pszSplitTags = m_pszSplitTags;
    return KRC_OK;
}

KRETURNCODE CKTranRec::SetRecSplitTags(const char* pszSplitTags)
{
    if (pszSplitTags != nullptr && KStrEqual(m_pszSplitTags, pszSplitTags))
        return KRC_OK;
    return KRec::ReplaceOwnedString(m_pszSplitTags, pszSplitTags);
}

unsigned long CKTranRec::GetUserData() { return m_dwUserData; }

void CKTranRec::SetUserData(unsigned long dwUserData)
{
    // The attribute is a 32-bit word; wider values keep their low half.
    m_dwUserData = static_cast<std::uint32_t>(dwUserData);
}

double CKTranRec::GetRecurringDate() { return m_dtRecurringDate; }

void CKTranRec::SetRecurringDate(double dtRecurringDate) { m_dtRecurringDate = dtRecurringDate; }
