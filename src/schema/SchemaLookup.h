// Searching the field template map: the first template that a test
// accepts, in the map's own order.
#ifndef KTRAN_SCHEMALOOKUP_H
#define KTRAN_SCHEMALOOKUP_H

#include "KTemplateMap.h"

// The map's own key text of the first template that fnAccept takes, or null.
// The walk has a position of its own, so no other walk is disturbed.
template <class Accept>
const char* KFindFirstField(const CMapStringToPtr* pFieldMap, Accept fnAccept)
{
    POSITION pos = pFieldMap != nullptr ? pFieldMap->GetStartPosition() : nullptr;
    while (pos != nullptr) {
        const char* pszFieldId = nullptr;
        const tagKTRANFIELDTEMPLATE* pTemplate = KNextTemplate(*pFieldMap, pos, pszFieldId);
        if (pTemplate != nullptr && fnAccept(*pTemplate))
            return pszFieldId;
    }
    return nullptr;
}

#endif
