// The in-memory record database: CKTranDB holds the records of one
// application, CKTranRec is one record.
//
// Every operation reports a KRETURNCODE (yes/no questions and counts return
// plain integers). On failure it also stores a last-error code (read it with
// GetLastKestError) and, while g_bEnableLog is nonzero, writes a message
// through g_pfnLog. Getters hand out pointers into the records, never copies;
// callers never release them.
#ifndef KTRAN_KTRANDB_H
#define KTRAN_KTRANDB_H

#include <cstdint>

#include "KRecurring.h"
#include "KTypes.h"
#include "afxcoll.h"
#include "afxdate.h"
#include "afxmem.h"
#include "afxstr.h"

class CKTranDB;
class CKMatchIndex;

// ---------------------------------------------------------------------------
// One record: an id, a status, caller attributes, a recurring flag with an
// optional recurring object, and one value slot per field of the schema.
class CKTranRec {
public:
    CKTranRec(CMapStringToPtr* pRecordIdMap, const CMapStringToPtr* pFieldMap);
    CKTranRec(const char* pszRecordId, CMapStringToPtr* pRecordIdMap, const CMapStringToPtr* pFieldMap);
    // Deep copies: the copy owns its own id, strings and values, belongs to
    // no database (it has no record id index, so renaming it moves no entry),
    // and holds no recurring object (it keeps the flag).
    CKTranRec(const CKTranRec& src);
    CKTranRec& operator=(const CKTranRec& src);
    virtual ~CKTranRec();
    AFX_DECLARE_ALLOCATOR()

    // Attributes.
    KRETURNCODE GetRecordId(const char*& pszRecordId);
    KRETURNCODE SetRecordId(const char* pszRecordId);
    KRECORDSTATUS GetRecordStatus() const;
    KRETURNCODE SetRecordStatus(KRECORDSTATUS eStatus);
    KRETURNCODE GetModifedInfo(const char*& pszModifiedInfo);
    KRETURNCODE SetModifiedInfo(const char* pszModifiedInfo);
    KRETURNCODE GetLinkedRecordId(const char*& pszLinkedRecordId);
    KRETURNCODE SetLinkedRecordId(const char* pszLinkedRecordId);
    KRETURNCODE GetRecSplitTags(const char*& pszSplitTags);
    KRETURNCODE SetRecSplitTags(const char* pszSplitTags);
    unsigned long GetUserData();
    void SetUserData(unsigned long dwUserData);
    double GetRecurringDate();
    void SetRecurringDate(double dtRecurringDate);

    // Recurring flag and object.
    int IsRecurringRecord();
    void SetRecurRecStatus(int bRecurring);
    CKRecurring* GetRecurObject();
    int SetRecurringObject(CKRecurring* pRecurring);

    // Questions about the schema, and the record's own field walk.
    int GetFieldCount() const;
    KRETURNCODE GetFieldTemplateMap(const CMapStringToPtr*& pFieldMap);
    KRETURNCODE GetFieldType(const char* pszFieldId, KFIELDTYPE& eType);
    KRETURNCODE GetFieldName(const char* pszFieldId, const char*& pszName);
    KRETURNCODE GetFirstFieldInfo(CString& strFieldId, CString& strName, KFIELDTYPE& eType,
                                  unsigned long& dwFlags, unsigned short& wDisplayOrder);
    KRETURNCODE GetNextFieldInfo(CString& strFieldId, CString& strName, KFIELDTYPE& eType,
                                 unsigned long& dwFlags, unsigned short& wDisplayOrder);

    // Field values.
    KRETURNCODE GetField(const char* pszFieldId, KFIELDTYPE& eType, const tagKFIELD*& pValue);
    KRETURNCODE GetField(const char* pszFieldId, int& nValue);
    KRETURNCODE GetField(const char* pszFieldId, double& dValue);
    KRETURNCODE GetField(const char* pszFieldId, unsigned char& bValue);
    KRETURNCODE GetField(const char* pszFieldId, COleDateTime& dtValue);
    KRETURNCODE GetField(const char* pszFieldId, COleDateTimeSpan& tsValue);
    KRETURNCODE GetField(const char* pszFieldId, const char*& pszValue);
    KRETURNCODE GetField(const char* pszFieldId, const unsigned char*& pbValue);

    KRETURNCODE SetField(const char* pszFieldId, KFIELDTYPE eType, const tagKFIELD& value);
    KRETURNCODE SetField(const char* pszFieldId, int nValue);
    KRETURNCODE SetField(const char* pszFieldId, double dValue);
    KRETURNCODE SetField(const char* pszFieldId, unsigned char bValue);
    KRETURNCODE SetField(const char* pszFieldId, const COleDateTime& dtValue, KFIELDTYPE eType);
    KRETURNCODE SetField(const char* pszFieldId, const COleDateTimeSpan& tsValue);
    KRETURNCODE SetField(const char* pszFieldId, const char* pszValue);
    KRETURNCODE SetField(const char* pszFieldId, const unsigned char* pbValue);

    // Text of one field (long form, or short form when bShortForm is
    // nonzero), and the record's dump to the log (nFieldCount -1 for all).
    KRETURNCODE GetStrData(const char* pszFieldId, CString& strData, int bShortForm);
    KRETURNCODE PrintSelf(int nFieldCount = -1);

private:
    friend class CKTranRecTestAccess;
    friend class CKMatchIndex;

    KRETURNCODE AllocRecord();
    KRETURNCODE FreeRecord();
    KRETURNCODE GetFieldPtr(const char* pszFieldId, KFIELDTYPE eType, tagKFIELD*& pValue);
    KRETURNCODE GetFieldTemplate(const char* pszFieldId, KFIELDTYPE eType, tagKTRANFIELDTEMPLATE*& pTemplate);
    CString GetStrFieldType(KFIELDTYPE eType);
    // Tells the database's match index that this record's values or
    // recurring state may have changed; nothing for a record of no database.
    void NoteMatchChange();

    char* m_pszRecordId;
    KRECORDSTATUS m_eRecordStatus;
    char* m_pszModifiedInfo;
    std::uint32_t m_dwUserData;
    CKRecurring* m_pRecurring;
    std::int32_t m_bRecurring;
    // The record's entry in its database's match index (see m_pMatchIndex).
    std::uint32_t m_nMatchEntry;
    double m_dtRecurringDate;
    char* m_pszLinkedRecordId;
    char* m_pszSplitTags;
    POSITION m_posFieldIter;
    CPtrArray* m_pValues;
    CMapStringToPtr* m_pRecordIdMap;
    const CMapStringToPtr* m_pFieldMap;
    // The match index state of the database that created the record; null
    // for any other record.
    CKMatchIndex* m_pMatchIndex;
};

// ---------------------------------------------------------------------------
// The database of one application's records.
class CKTranDB {
public:
    CKTranDB(unsigned long dwApplicationType, int bExclusion);
    CKTranDB(unsigned long dwApplicationType, const CMapStringToPtr* pFieldMap, int bExclusion);
    virtual ~CKTranDB();
    AFX_DECLARE_ALLOCATOR()

    CKTranDB(const CKTranDB&) = delete;
    CKTranDB& operator=(const CKTranDB&) = delete;

    // Lifecycle.
    KRETURNCODE Open();
    KRETURNCODE Close();
    std::uint32_t GetApplicationType();

    // Field schema.
    KRETURNCODE AddField(const char* pszFieldId, const char* pszName, KFIELDTYPE eType,
                         unsigned long dwFlags, unsigned short wDisplayOrder);
    KRETURNCODE CopyFieldMap(const CMapStringToPtr* pSourceMap);
    KRETURNCODE GetFirstFieldInfo(CString& strFieldId, CString& strName, KFIELDTYPE& eType,
                                  unsigned long& dwFlags, unsigned short& wDisplayOrder);
    KRETURNCODE GetNextFieldInfo(CString& strFieldId, CString& strName, KFIELDTYPE& eType,
                                 unsigned long& dwFlags, unsigned short& wDisplayOrder);
    KRETURNCODE GetFieldType(const char* pszFieldId, KFIELDTYPE& eType);
    KRETURNCODE GetFieldFlags(const char* pszFieldId, unsigned long& dwFlags);
    KRETURNCODE GetDisplayOrder(const char* pszFieldId, unsigned short& wDisplayOrder);
    KRETURNCODE GetFieldName(const char* pszFieldId, const char*& pszName);
    KRETURNCODE GetDefaultFilterField(KFIELDTYPE eType, CString& strFieldId);
    KRETURNCODE GetFieldId(unsigned long dwMask, CString& strFieldId);
    int IsMandatoryField(const char* pszFieldId);
    int IsMappedField(const char* pszFieldId);
    int GetFieldCount();
    KRETURNCODE GetFieldTemplateMap(const CMapStringToPtr*& pFieldMap);

    // Record store and cursor. AddNew hands out only a whole record: when
    // its id or value array cannot be made, the record is taken back and the
    // add fails, leaving pRecord as it was.
    KRETURNCODE AddNew(CKTranRec*& pRecord);
    KRETURNCODE AddNew(const char* pszRecordId, CKTranRec*& pRecord);
    KRETURNCODE CopyRecord(CKTranRec* pSource, CKTranRec*& pCopy);
    KRETURNCODE DeleteCurrentRecord();
    KRETURNCODE DeleteAllRecords();
    KRETURNCODE MoveFirst(CKTranRec*& pRecord);
    KRETURNCODE MoveLast(CKTranRec*& pRecord);
    KRETURNCODE MoveNext(CKTranRec*& pRecord);
    KRETURNCODE MovePrev(CKTranRec*& pRecord);
    KRETURNCODE GoToRecord(const char* pszRecordId, CKTranRec*& pRecord);
    KRETURNCODE GetCurrentRecord(CKTranRec*& pRecord);
    int IsEof();
    int IsBof();
    int GetRecordCount();

    // Matching.
    KRETURNCODE GetMatchingRecord(CKTranRec* pRecord, CKTranRec*& pMatch);

    // Status-ordered walk. An exception that leaves BeginRecStatusSortLoop
    // leaves the status-ordered list empty, so the cursor walks the records.
    KRETURNCODE BeginRecStatusSortLoop(int bSortByDate);
    KRETURNCODE EndRecStatusSortLoop();

    // Dump of the schema and the records (-1 for all).
    KRETURNCODE PrintSelf(int nRecordCount = -1, int nFieldCount = -1);

private:
    friend class CKTranDBTestAccess;

    KRETURNCODE AddFieldTemplate(const char* pszFieldId, KFIELDTYPE eType, unsigned long dwFlags,
                                 unsigned short wDisplayOrder, const char* pszName);
    void CreateStore(int bExclusion);
    void ReleaseUnfinished();
    KRETURNCODE AllocKDB();
    KRETURNCODE FreeKDB();
    KRETURNCODE AllocFieldMap();
    KRETURNCODE FreeFieldMap();
    KRETURNCODE AllocFieldTemplate(tagKTRANFIELDTEMPLATE*& pTemplate);
    KRETURNCODE FreeFieldTemplate(tagKTRANFIELDTEMPLATE*& pTemplate);
    KRETURNCODE BuildExcludedList(CMapPtrToPtr& codes);
    KRETURNCODE BuildIncludedList(CMapPtrToPtr& codes);
    KRETURNCODE FindMatch(CKTranRec* pRecord, CKTranRec*& pMatch, int bIndexed);
    KRETURNCODE ScanForMatch(CKTranRec* pRecord, CKTranRec*& pMatch);
    KRETURNCODE ScanFrom(POSITION pos, CKTranRec* pRecord, CKTranRec*& pMatch);
    int FindIndexedMatch(CKTranRec* pRecord, CKTranRec*& pMatch, KRETURNCODE& rc);
    int IsCompatibleRecord(CKTranRec* pRecord);
    int IsEqual(CKTranRec* pFirst, CKTranRec* pSecond);
    int IsEqual(KFIELDTYPE eType, const tagKFIELD& first, const tagKFIELD& second, int bEmptyEqual);
    KRETURNCODE SortByDate(CPtrArray& group);
    void GetSortFldInfo();
    CString GetStrFieldType(KFIELDTYPE eType);

    std::uint32_t m_dwApplicationType;
    CPtrList* m_pRecordList = nullptr;
    CPtrList* m_pSortedList = nullptr;
    CMapStringToPtr* m_pFieldMap = nullptr;
    CMapStringToPtr* m_pRecordIdMap = nullptr;
    std::int32_t m_bExclusionRequested = 0;
    std::int32_t m_bExcludedBuilt = 0;
    CMapPtrToPtr m_IncludedCodes{10};
    CMapPtrToPtr m_ExcludedCodes{10};
    POSITION m_posCurrent = nullptr;
    POSITION m_posPrev = nullptr;
    POSITION m_posNext = nullptr;
    POSITION m_posFieldIter = nullptr;
    std::int32_t m_bOpen = 0;
    std::int32_t m_bOwnsFieldMap = 0;
    CString m_strSortDateField;
    CString m_strSortTimeField;
    // The match index: built at the first match that can use it, kept up to
    // date by the records it holds (null when it could not be created).
    CKMatchIndex* m_pMatchIndex;
    // Each record of m_pSortedList to its node there, so that deleting a
    // record during a status walk finds the node without a search. Filled
    // by the first deletion that needs it and emptied with the list; it may
    // hold fewer entries than the list (memory ran out while it was filled),
    // never an entry the list does not hold.
    CMapPtrToPtr m_SortedNodes;
};

// Factories. A new database is closed.
KRETURNCODE AllocCKTranDB(CKTranDB*& pDB, unsigned long dwApplicationType, int bExclusion);
KRETURNCODE AllocCKTranDB(CKTranDB*& pDB, unsigned long dwApplicationType,
                          const CMapStringToPtr* pFieldMap, int bExclusion);
KRETURNCODE FreeCKTranDB(CKTranDB*& pDB);

#endif
