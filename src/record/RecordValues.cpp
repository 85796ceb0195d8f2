#include "RecordValues.h"

#include "FieldSlots.h"
#include "kvUtil.h"

namespace KRec {

namespace {

// A copy of one value of the given type. Booleans are copied as their whole
// 32-bit word, which is what readers look at.
tagKFIELD* CopyValue(KFIELDTYPE eType, const tagKFIELD& value)
{
    tagKFIELD* pCopy = nullptr;
    KRETURNCODE rc = KRC_OK;
    switch (eType) {
    case KFT_INTEGER:
    case KFT_BOOLEAN: rc = AllocKField(pCopy, static_cast<int>(value.nValue)); break;
    case KFT_FLOAT: rc = AllocKField(pCopy, value.dValue); break;
    case KFT_STRING: rc = AllocKField(pCopy, value.pszValue); break;
    case KFT_BINARY: rc = AllocKField(pCopy, value.pbValue); break;
    case KFT_DATE:
    case KFT_TIME:
    case KFT_DATETIME:
    case KFT_TIMESPAN: rc = AllocKField(pCopy, COleDateTime(value.dtValue)); break;
    default: return nullptr;   // no setter stores a value of another type
    }
    // A copy constructor has no result to report through.
    if (rc != KRC_OK)
        AfxThrowMemoryException();
    return pCopy;
}

}  // namespace

void ReleaseValues(CPtrArray*& pValues, const CMapStringToPtr* pFieldMap)
{
    if (pValues == nullptr)
        return;
    POSITION pos = pFieldMap != nullptr ? pFieldMap->GetStartPosition() : nullptr;
    while (pos != nullptr) {
        const char* pszFieldId = nullptr;
        const tagKTRANFIELDTEMPLATE* pTemplate = KNextTemplate(*pFieldMap, pos, pszFieldId);
        if (pTemplate == nullptr || !SlotInside(pValues, pTemplate->nIndex))
            continue;
        tagKFIELD* pValue = SlotValue(*pValues, pTemplate->nIndex);
        FreeKField(pValue, pTemplate->eType);
        // Emptied at once, so a second template on the same slot finds nothing.
        pValues->SetAt(pTemplate->nIndex, nullptr);
    }
    pValues->RemoveAll();
    delete pValues;
    pValues = nullptr;
}

void CopyValues(CPtrArray*& pOut, const CPtrArray* pSource, const CMapStringToPtr* pFieldMap)
{
    pOut = nullptr;
    if (pSource == nullptr)
        return;
    CPtrArray* pCopy = new CPtrArray;
    try {
        pCopy->SetSize(pSource->GetSize());
        POSITION pos = pFieldMap != nullptr ? pFieldMap->GetStartPosition() : nullptr;
        while (pos != nullptr) {
            const char* pszFieldId = nullptr;
            const tagKTRANFIELDTEMPLATE* pTemplate = KNextTemplate(*pFieldMap, pos, pszFieldId);
            if (pTemplate == nullptr || !SlotInside(pSource, pTemplate->nIndex))
                continue;
            const tagKFIELD* pValue = SlotValue(*pSource, pTemplate->nIndex);
            if (pValue != nullptr && SlotValue(*pCopy, pTemplate->nIndex) == nullptr)
                pCopy->SetAt(pTemplate->nIndex, CopyValue(pTemplate->eType, *pValue));
        }
    } catch (...) {
        ReleaseValues(pCopy, pFieldMap);
        throw;
    }
    pOut = pCopy;
}

void DeleteRecurring(CKRecurring*& pRecurring)
{
    delete pRecurring;
    pRecurring = nullptr;
}

}  // namespace KRec
