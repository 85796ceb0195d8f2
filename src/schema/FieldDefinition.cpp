// Defining the schema: AddField, CopyFieldMap and the insertion they share.
#include "KTranDB.h"

#include "SchemaLookup.h"
#include "KLog.h"
#include "KStrCmp.h"

namespace {

// The messages of one schema-changing operation.
struct CSchemaChangeText {
    const char* pszNotSupported;
    const char* pszNotEmpty;
};

constexpr CSchemaChangeText g_AddFieldText = {
    "CKTranDB::AddField : Requested operation not supported\n",
    "CKTranDB::AddField : Database should be empty to add a field\n"};

constexpr CSchemaChangeText g_CopyFieldMapText = {
    "CKTranDB::CopyFieldMap : Requested operation not supported\n",
    "CKTranDB::CopyFieldMap : Database should be empty to copy a field map\n"};

// Every record gets its value slots when it is created, so the schema may
// change only on the map's owner, while it is open and still empty. The
// order of the checks decides which failure a caller sees.
KRETURNCODE CheckSchemaChange(int bOwnsFieldMap, int bOpen, const CPtrList* pRecordList,
                              const CSchemaChangeText& text)
{
    if (!bOwnsFieldMap)
        return KFail(KERR_NOT_SUPPORTED, text.pszNotSupported);
    if (!bOpen)
        return KRefuseClosedDb();
    if (pRecordList != nullptr && pRecordList->GetCount() > 0)
        return KFail(KERR_DB_NOT_EMPTY, text.pszNotEmpty);
    return KRC_OK;
}

// Re-adding a field is accepted only with the very same definition; names
// compare without regard to letter case, and a missing name never matches.
int IsSameDefinition(const tagKTRANFIELDTEMPLATE& stored, KFIELDTYPE eType, std::uint32_t dwFlags,
                     unsigned short wDisplayOrder, const char* pszName)
{
    return stored.eType == eType && stored.dwFlags == dwFlags && stored.wDisplayOrder == wDisplayOrder &&
           stored.pszName != nullptr && pszName != nullptr && KStrEqualNoCase(stored.pszName, pszName);
}

KRETURNCODE ReportConflict(const char* pszFieldId, const tagKTRANFIELDTEMPLATE& stored, KFIELDTYPE eType,
                           std::uint32_t dwFlags, unsigned short wDisplayOrder, const char* pszName)
{
    KLogError("CKTranRec::AddFieldTemplate : Field with Id '%s' exist already\n", pszFieldId);
    KLogError("CKTranRec::AddFieldTemplate : Old field values - Field type : %d ,  Field flags : 0x%X , "
              "Display Order : %d , Field Name : %s\n",
              static_cast<int>(stored.eType), static_cast<unsigned>(stored.dwFlags),
              static_cast<int>(stored.wDisplayOrder), KLogText(stored.pszName));
    KLogError("CKTranRec::AddFieldTemplate : New field values - Field type : %d ,  Field flags : 0x%X , "
              "Display Order : %d , Field Name : %s\n",
              static_cast<int>(eType), static_cast<unsigned>(dwFlags), static_cast<int>(wDisplayOrder),
              KLogText(pszName));
    SetLastKestError(KERR_FIELD_EXISTS);
    return KRC_ERROR;
}

}  // namespace

KRETURNCODE CKTranDB::AddField(const char* pszFieldId, const char* pszName, KFIELDTYPE eType,
                               unsigned long dwFlags, unsigned short wDisplayOrder)
{
    const KRETURNCODE rc = CheckSchemaChange(m_bOwnsFieldMap, m_bOpen, m_pRecordList, g_AddFieldText);
    if (rc != KRC_OK)
        return rc;
    if (pszFieldId == nullptr)
        return KFail(KERR_FIELD_NOT_FOUND, "CKTranDB::AddField : Invalid field Id\n");
    return AddFieldTemplate(pszFieldId, eType, dwFlags, wDisplayOrder, pszName);
}

// A merge: what is already defined stays, and a conflict stops the copy
// with the fields copied so far kept.
KRETURNCODE CKTranDB::CopyFieldMap(const CMapStringToPtr* pSourceMap)
{
    const KRETURNCODE rc = CheckSchemaChange(m_bOwnsFieldMap, m_bOpen, m_pRecordList, g_CopyFieldMapText);
    if (rc != KRC_OK)
        return rc;
    if (pSourceMap == nullptr)
        return KFail(KERR_BAD_POINTER, "CKTranDB::CopyFieldMap : Invalid field template map\n");
    POSITION pos = pSourceMap->GetStartPosition();
    while (pos != nullptr) {
        const char* pszFieldId = nullptr;
        const tagKTRANFIELDTEMPLATE* pTemplate = KNextTemplate(*pSourceMap, pos, pszFieldId);
        if (pTemplate == nullptr)
            continue;
        if (AddFieldTemplate(pszFieldId, pTemplate->eType, pTemplate->dwFlags, pTemplate->wDisplayOrder,
                             pTemplate->pszName) != KRC_OK)
            return KRC_ERROR;
    }
    return KRC_OK;
}

// A failure leaves the map exactly as it was: the template is built aside
// and enters the map only whole.
KRETURNCODE CKTranDB::AddFieldTemplate(const char* pszFieldId, KFIELDTYPE eType, unsigned long dwFlags,
                                       unsigned short wDisplayOrder, const char* pszName)
{
    // The flags word is 32 bits wide whatever the width of the argument.
    const std::uint32_t dwFlags32 = static_cast<std::uint32_t>(dwFlags);
    const tagKTRANFIELDTEMPLATE* pStored = KFindFieldTemplate(m_pFieldMap, pszFieldId);
    if (pStored != nullptr) {
        if (IsSameDefinition(*pStored, eType, dwFlags32, wDisplayOrder, pszName))
            return KRC_OK;
        return ReportConflict(pszFieldId, *pStored, eType, dwFlags32, wDisplayOrder, pszName);
    }

    char* pszNameCopy = nullptr;
    if (AllocKestString(pszNameCopy, pszName) != KRC_OK)
        return KRC_ERROR;
    tagKTRANFIELDTEMPLATE* pTemplate = nullptr;
    if (AllocFieldTemplate(pTemplate) != KRC_OK) {
        FreeKestString(pszNameCopy);
        return KRC_ERROR;
    }
    pTemplate->eType = eType;
    pTemplate->dwFlags = dwFlags32;
    pTemplate->wDisplayOrder = wDisplayOrder;
    pTemplate->nIndex = m_pFieldMap->GetCount();
    pTemplate->pszName = pszNameCopy;

    // The template never reached the map: report, then take it back.
    auto fnReject = [&](const char* pszMessage, unsigned nCode) {
        KLogError(pszMessage);
        SetLastKestError(nCode);
        FreeKestString(pTemplate->pszName);
        FreeFieldTemplate(pTemplate);
        return KRC_ERROR;
    };
    try {
        m_pFieldMap->SetAt(pszFieldId, pTemplate);
        return KRC_OK;
    } catch (CMemoryException* e) {
        const KRETURNCODE rcFail = fnReject(
            "AllocFieldTemplate : Low memory. Unable to add a field template to the map IN file\n", KERR_LOW_MEMORY);
        e->Delete();
        return rcFail;
    } catch (CException* e) {
        const KRETURNCODE rcFail = fnReject("AllocFieldTemplate : Unknown error\n", KERR_UNKNOWN);
        e->Delete();
        return rcFail;
    }
}
