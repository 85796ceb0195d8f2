// The database's dump to the log and the display names of field types.
#include "KTranDB.h"

#include "KFieldTypeText.h"
#include "KLog.h"
#include "KTemplateMap.h"

CString CKTranDB::GetStrFieldType(KFIELDTYPE eType)
{
    return CString(KFieldTypeText(eType));
}

// The lines are built whether or not logging is on, so a dump does the same
// work either way; only the log calls depend on the switch.
KRETURNCODE CKTranDB::PrintSelf(int nRecordCount, int nFieldCount)
{
    const int nRecordTotal = m_pRecordList != nullptr ? m_pRecordList->GetCount() : 0;
    const int nLimit = nRecordCount == -1 ? nRecordTotal : nRecordCount;

    // The header holds no placeholder, so it may travel as the format.
    if (g_bEnableLog && g_pfnLog != nullptr)
        g_pfnLog(4, "\n         ***** Printing TranDB contents *****\n");

    POSITION posField = m_pFieldMap != nullptr ? m_pFieldMap->GetStartPosition() : nullptr;
    while (posField != nullptr) {
        const char* pszFieldId = nullptr;
        const tagKTRANFIELDTEMPLATE* pTemplate = KNextTemplate(*m_pFieldMap, posField, pszFieldId);
        if (pTemplate == nullptr)
            continue;
        CString strLine;
        strLine.Format("Field Id : %s , Field Name : %s , Field Type : %s , Field Index : %d", pszFieldId,
                       KLogText(pTemplate->pszName), static_cast<const char*>(GetStrFieldType(pTemplate->eType)),
                       static_cast<int>(pTemplate->nIndex));
        KLogDumpLine(strLine);
    }

    int nWritten = 0;
    POSITION posRecord = m_pRecordList != nullptr ? m_pRecordList->GetHeadPosition() : nullptr;
    while (posRecord != nullptr && nWritten < nLimit) {
        CKTranRec* pRecord = static_cast<CKTranRec*>(m_pRecordList->GetNext(posRecord));
        if (pRecord == nullptr)
            continue;
        pRecord->PrintSelf(nFieldCount);
        ++nWritten;
    }
    return KRC_OK;
}
