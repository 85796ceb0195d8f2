// Reading the field template map: one template by id, or the first template
// that a test accepts, in the map's own order.
#ifndef KTRAN_SCHEMALOOKUP_H
#define KTRAN_SCHEMALOOKUP_H

#include "KTranDB.h"

// The template stored under the id; null for a null id, a missing map, an
// unknown id or an entry without a template.
inline tagKTRANFIELDTEMPLATE* KFindFieldTemplate(const CMapStringToPtr* pFieldMap, const char* pszFieldId)
{
    if (pFieldMap == nullptr || pszFieldId == nullptr)
        return nullptr;
    void* pValue = nullptr;
    if (!pFieldMap->Lookup(pszFieldId, pValue))
        return nullptr;
    return static_cast<tagKTRANFIELDTEMPLATE*>(pValue);
}

// The map's own key text of the first template that fnAccept takes, or null.
// The walk has a position of its own, so no other walk is disturbed.
template <class Accept>
const char* KFindFirstField(const CMapStringToPtr* pFieldMap, Accept fnAccept)
{
    POSITION pos = pFieldMap != nullptr ? pFieldMap->GetStartPosition() : nullptr;
    while (pos != nullptr) {
        const char* pszFieldId = nullptr;
        void* pValue = nullptr;
        pFieldMap->GetNextAssoc(pos, pszFieldId, pValue);
        const tagKTRANFIELDTEMPLATE* pTemplate = static_cast<const tagKTRANFIELDTEMPLATE*>(pValue);
        if (pTemplate != nullptr && fnAccept(*pTemplate))
            return pszFieldId;
    }
    return nullptr;
}

// Messages shared by the schema operations.
constexpr const char kMsgNotOpen[] = "CKTranDB - TranDB is not open\n";

#endif
