// The key by which the status-ordered walk sorts a record: the day number of
// its date field, merged with the time of day of its time field when there
// is one.
#ifndef KTRAN_SORTKEY_H
#define KTRAN_SORTKEY_H

#include "KTranDB.h"

// The fields a key is read from, and the type handed to each read. A null
// or empty time field id means there is no time field.
struct CKSortFields {
    const char* pszDateField;
    KFIELDTYPE eDateType;
    const char* pszTimeField;
    KFIELDTYPE eTimeType;
};

// Fills fields for the given ids, taking each type from the field template
// map once, so that a sort does not look them up for every record.
KRETURNCODE KGetSortFields(const CMapStringToPtr* pFieldMap, const char* pszDateField, const char* pszTimeField,
                           CKSortFields& fields);

// dtKey receives the record's key, a valid day number. A record without a
// usable date (no value, KDATE_NONE, a read that fails, or a null record)
// sorts as day 0.0: the result is then KRC_NODATA, otherwise KRC_OK.
// Whatever the reads log or set as last-error code stays as they left it.
KRETURNCODE KGetSortKey(CKTranRec* pRecord, const CKSortFields& fields, COleDateTime& dtKey);

#endif
