// The engine's recurring-record object: one occurrence of a repeating
// record. A record whose recurring flag is set hands field access,
// rendering and its dump to it, and owns it.
#ifndef KTRAN_KRECURRING_H
#define KTRAN_KRECURRING_H

#include "KExport.h"
#include "KTypes.h"
#include "afxstr.h"

class KTRANDB_EXPORT CKRecurring {
public:
    virtual ~CKRecurring();
    virtual KRETURNCODE SetField(const char* pszFieldId, KFIELDTYPE eType, const tagKFIELD* pValue) = 0;
    virtual KRETURNCODE GetField(const char* pszFieldId, KFIELDTYPE& eType, const tagKFIELD*& pValue) = 0;
    virtual KRETURNCODE PrintSelf() = 0;
    virtual KRETURNCODE GetStrData(const char* pszFieldId, KFIELDTYPE eType, int nReserved, CString& strData, int bShortForm) = 0;
};

#endif
