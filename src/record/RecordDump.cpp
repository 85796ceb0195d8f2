// The record's dump to the log, one line per field.
#include "KLog.h"
#include "KTranDB.h"
#include "KTemplateMap.h"

namespace {

void LogRecordHeader(const CString& strHeader)
{
    if (g_bEnableLog && g_pfnLog != nullptr)
        g_pfnLog(4, "%s *****\n", static_cast<const char*>(strHeader));
}

}  // namespace

KRETURNCODE CKTranRec::PrintSelf(int nFieldCount)
{
    if (IsRecurringRecord()) {
        if (m_pRecurring == nullptr)
            return KFail(KERR_BAD_RECURRING, "CKTranRec::PrintSelf : Invalid Recurring record\n");
        return m_pRecurring->PrintSelf();
    }
    if (m_pValues == nullptr || GetFieldCount() > m_pValues->GetSize())
        return KFail(KERR_DB_CORRUPT, "CKTranRec::PrintSelf : Database is corrupt\n");

    // -1 asks for every field; any other negative count for none.
    const int nLimit = nFieldCount == -1 ? GetFieldCount() : nFieldCount;

    CString strHeader("\n         ***** Record Data : ");
    const char* pszRecordId = nullptr;
    if (GetRecordId(pszRecordId) == KRC_OK) {
        strHeader += " Record Id - ";
        strHeader += pszRecordId;
    }
    LogRecordHeader(strHeader);

    int nWritten = 0;
    POSITION pos = m_pFieldMap != nullptr ? m_pFieldMap->GetStartPosition() : nullptr;
    while (pos != nullptr && nWritten < nLimit) {
        const char* pszFieldId = nullptr;
        const tagKTRANFIELDTEMPLATE* pTemplate = KNextTemplate(*m_pFieldMap, pos, pszFieldId);
        if (pTemplate == nullptr)
            continue;
        // Data only ever travels as arguments, so a '%' in an id, a name or a
        // value is written as it is.
        CString strLine;
        strLine.Format("Field Id : %s , Field Name : %s , Field Type : %s , Field Data : ", pszFieldId,
                       KLogText(pTemplate->pszName), static_cast<const char*>(GetStrFieldType(pTemplate->eType)));
        CString strData;
        if (GetStrData(pszFieldId, strData, 0) != KRC_OK)
            strData = "Invalid field";
        strLine += strData;
        KLogDumpLine(strLine);
        ++nWritten;
    }
    return KRC_OK;
}
