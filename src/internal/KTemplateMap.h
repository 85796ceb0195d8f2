// Reading a field template map: the template stored under an id, and one
// step of a walk over the templates in the map's own order, on a position
// of the caller's so that no other walk is disturbed.
#ifndef KTRAN_KTEMPLATEMAP_H
#define KTRAN_KTEMPLATEMAP_H

#include "KTranDB.h"
#include "kvUtil.h"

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

// The template of the entry at pos (null for an entry without one); pos
// moves past it and pszFieldId receives the map's own key text. Nothing is
// copied, so a step never raises.
inline tagKTRANFIELDTEMPLATE* KNextTemplate(const CMapStringToPtr& fieldMap, POSITION& pos, const char*& pszFieldId)
{
    void* pValue = nullptr;
    fieldMap.GetNextAssoc(pos, pszFieldId, pValue);
    return static_cast<tagKTRANFIELDTEMPLATE*>(pValue);
}

// An id that names no field is refused without a message.
inline KRETURNCODE KFieldNotFound()
{
    SetLastKestError(KERR_FIELD_NOT_FOUND);
    return KRC_ERROR;
}

#endif
