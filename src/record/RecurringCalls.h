// How a recurring record hands field access to its recurring object.
#ifndef KTRAN_RECORD_RECURRINGCALLS_H
#define KTRAN_RECORD_RECURRINGCALLS_H

#include "KTranDB.h"

namespace KRec {

// A typed getter's question: the object is asked for eAsk with a null value
// pointer. On KRC_OK pValue points at the object's value (never written
// through); an object that answers KRC_OK without a value is taken as
// having none (KRC_NODATA), so a getter never reads through null.
KRETURNCODE AskRecurring(CKRecurring* pRecurring, const char* pszFieldId, KFIELDTYPE eAsk, tagKFIELD*& pValue);

// A setter's value cell, passed as it is.
KRETURNCODE TellRecurring(CKRecurring* pRecurring, const char* pszFieldId, KFIELDTYPE eType, const tagKFIELD& cell);

// A string or block is passed as a temporary copy, released after the call
// whatever its result: the object must not keep the caller's pointer. A
// copy that cannot be made ends the call before the object is asked.
KRETURNCODE TellRecurringString(CKRecurring* pRecurring, const char* pszFieldId, const char* pszValue);
KRETURNCODE TellRecurringBinary(CKRecurring* pRecurring, const char* pszFieldId, const unsigned char* pbValue);

}  // namespace KRec

#endif
