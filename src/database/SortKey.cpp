#include "database/SortKey.h"

#include "KTemplateMap.h"

namespace {

// The type handed to the record's generic getter. An ordinary record only
// writes it, but a recurring record passes it on to its recurring object,
// which may read it: the field's own type is the one honest answer. A field
// missing from the map cannot be read from an ordinary record anyway; the
// recurring object is then asked for the widest date type.
KFIELDTYPE TemplateType(const CMapStringToPtr* pFieldMap, const char* pszFieldId)
{
    const tagKTRANFIELDTEMPLATE* pTemplate = KFindFieldTemplate(pFieldMap, pszFieldId);
    return pTemplate != nullptr ? pTemplate->eType : KFT_DATETIME;
}

// Whether the record holds a date in the field; dDay receives it. The value
// is taken as a day number whatever the field's type. The type variable is
// set afresh for every read, since a recurring object may change it. An
// object that answers KRC_OK without a value is taken to hold none.
bool ReadDay(CKTranRec& record, const char* pszFieldId, KFIELDTYPE eFieldType, double& dDay)
{
    KFIELDTYPE eType = eFieldType;
    const tagKFIELD* pValue = nullptr;
    if (record.GetField(pszFieldId, eType, pValue) != KRC_OK || pValue == nullptr)
        return false;
    if (pValue->dtValue == KDATE_NONE)
        return false;
    dDay = pValue->dtValue;
    return true;
}

// Keeps the key's calendar day and takes the time value's time of day, in
// whole seconds. A key or time value beyond the calendar range has no parts
// to merge; the key then stays the date as read rather than the zero that a
// refused SetDateTime leaves behind.
void MergeTimeOfDay(COleDateTime& dtKey, double dTime)
{
    COleDateTime dtTime(dTime);
    if (dtKey.GetYear() == -1 || dtTime.GetYear() == -1)
        return;
    COleDateTime dtMerged;
    if (dtMerged.SetDateTime(dtKey.GetYear(), dtKey.GetMonth(), dtKey.GetDay(), dtTime.GetHour(),
                             dtTime.GetMinute(), dtTime.GetSecond()) == 0)
        dtKey = dtMerged;
}

bool HasTimeField(const CKSortFields& fields)
{
    return fields.pszTimeField != nullptr && *fields.pszTimeField != '\0';
}

}  // namespace

KRETURNCODE KGetSortFields(const CMapStringToPtr* pFieldMap, const char* pszDateField, const char* pszTimeField,
                           CKSortFields& fields)
{
    fields.pszDateField = pszDateField;
    fields.eDateType = TemplateType(pFieldMap, pszDateField);
    fields.pszTimeField = pszTimeField;
    fields.eTimeType = TemplateType(pFieldMap, pszTimeField);
    return KRC_OK;
}

KRETURNCODE KGetSortKey(CKTranRec* pRecord, const CKSortFields& fields, COleDateTime& dtKey)
{
    dtKey = 0.0;
    double dDay = 0.0;
    if (pRecord == nullptr || !ReadDay(*pRecord, fields.pszDateField, fields.eDateType, dDay))
        return KRC_NODATA;
    dtKey = dDay;

    double dTime = 0.0;
    if (HasTimeField(fields) && ReadDay(*pRecord, fields.pszTimeField, fields.eTimeType, dTime))
        MergeTimeOfDay(dtKey, dTime);
    return KRC_OK;
}
