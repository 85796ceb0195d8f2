// The in-memory record database: CKTranDB holds the records of one application, CKTranRec is one record.
//
// Every operation reports a KRETURNCODE (yes/no questions and counts return plain integers). On failure
// (KRC_ERROR) it also stores a last-error code (read it with GetLastKestError) and, while g_bEnableLog is
// nonzero, writes a message through g_pfnLog. KRC_NODATA (nothing found, no value, the end of a walk, not
// applicable), KRC_EOF and KRC_BOF (the cursor is past the end or before the front) are answers, not
// failures: they log nothing and set no last-error code. Running out of memory where an operation does
// not say what it reports raises the class library's CMemoryException* to the caller. Getters hand out
// pointers into the records, never copies; callers never release them. Nothing is locked: use a database
// and its records from one thread at a time.
#ifndef KTRAN_KTRANDB_H
#define KTRAN_KTRANDB_H

#include <cstdint>

#include "KExport.h"
#include "KRecurring.h"
#include "KTypes.h"
#include "afxcoll.h"
#include "afxdate.h"
#include "afxmem.h"
#include "afxstr.h"

class CKTranDB;
class CKMatchIndex;

// ---------------------------------------------------------------------------
// One record: an id, a status, caller attributes, a recurring flag with an optional recurring object, and
// one value slot per field of the schema.
//
// A record made by a database (AddNew, CopyRecord) belongs to it: the database deletes it, the caller
// never does, and the record must not outlive its database. A record the caller constructs itself is the
// caller's to delete. Either way the record only points to the field template map and the record id index
// it was given, and releases neither, so both must outlive it. It owns its id, its attribute strings, its
// values, and its recurring object while the recurring flag is set. Pointers handed out by getters (id,
// attributes, values) point into the record: they stay valid until that attribute or field is written
// again or the record is destroyed. The record has one field walk position, shared by every walk over it.
class KTRANDB_EXPORT CKTranRec {
public:
    // A record without an id (GetRecordId fails until SetRecordId gives one), and one with a copy of
    // pszRecordId. pRecordIdMap (may be null) and pFieldMap are only pointed to; the record gets one
    // empty slot per template now in pFieldMap and its slots never grow. Neither enters the record in the
    // index (AddNew does that). They cannot report that the id copy or the value array failed: the record
    // is then left without it, and the failing step has set the last-error code (KERR_LOW_MEMORY,
    // KERR_UNKNOWN); running out of memory while the slots are made raises CMemoryException*, leaving
    // nothing behind.
    CKTranRec(CMapStringToPtr* pRecordIdMap, const CMapStringToPtr* pFieldMap);
    CKTranRec(const char* pszRecordId, CMapStringToPtr* pRecordIdMap, const CMapStringToPtr* pFieldMap);
    // Deep copies: the copy owns its own id, strings and values, belongs to no database (it has no record
    // id index, so renaming it moves no entry), and holds no recurring object (it keeps the flag); it
    // points to the source's field template map. Assignment releases what the target held (its recurring
    // object too, while its flag was set) and leaves it without an index as well: a record of a database
    // assigned to stays in the record list and is still found by GoToRecord under its old id only. Both
    // raise CMemoryException* when memory runs out, the target then unchanged.
    CKTranRec(const CKTranRec& src);
    CKTranRec& operator=(const CKTranRec& src);
    // Releases the values, the strings and, while the flag is set, the recurring object. The record's
    // index entry is left alone: a database takes its record out of the index before deleting it. Delete
    // only the records you constructed.
    virtual ~CKTranRec();
    AFX_DECLARE_ALLOCATOR()

    // Attributes.
    //
    // Sets pszRecordId to the record's id: KRC_OK. Without an id: KRC_ERROR with KERR_BAD_RECORD_ID,
    // pszRecordId untouched. The pointer stays valid until SetRecordId or the record's destruction.
    KRETURNCODE GetRecordId(const char*& pszRecordId);
    // Replaces the id with a copy of pszRecordId (an equal id changes nothing: KRC_OK) and moves the
    // record's index entry to the new id, with its list position. A record without an id, or whose id had
    // no entry, gets an entry without a position: GoToRecord does not find it there and AddNew refuses
    // that id. The new id is not checked for being free: another record's entry under it is overwritten.
    // Null: KRC_ERROR with KERR_BAD_RECORD_ID, nothing changed. A copy that fails: KRC_ERROR with the
    // library's code, the record left without an id and its old entry gone. An index that cannot grow
    // raises CMemoryException*, the id and the entry unchanged.
    KRETURNCODE SetRecordId(const char* pszRecordId);
    // The record status, KRECSTATUS_1 for a new record. Any value is stored unchecked (SetRecordStatus
    // always gives KRC_OK); only statuses 1 to 4 place a record in the status-ordered walk.
    KRECORDSTATUS GetRecordStatus() const;
    KRETURNCODE SetRecordStatus(KRECORDSTATUS eStatus);
    // Sets pszModifiedInfo to the modified-info text in every case: KRC_OK, or KRC_ERROR without a
    // last-error code when there is none (pszModifiedInfo then null). Valid until SetModifiedInfo or the
    // record's destruction.
    KRETURNCODE GetModifedInfo(const char*& pszModifiedInfo);
    // Stores a copy of pszModifiedInfo, always a new one, also of an equal text; null clears it. KRC_OK,
    // or KRC_ERROR with the library's code when the copy fails, the attribute then left empty.
    KRETURNCODE SetModifiedInfo(const char* pszModifiedInfo);
    // As GetRecordId, for the id of a linked record: KRC_ERROR with KERR_BAD_RECORD_ID while there is
    // none.
    KRETURNCODE GetLinkedRecordId(const char*& pszLinkedRecordId);
    // SetLinkedRecordId and SetRecSplitTags store a copy of the text; an equal text changes nothing and
    // null clears it. KRC_OK, or KRC_ERROR with the library's code when the copy fails, the attribute
    // then left empty.
    KRETURNCODE SetLinkedRecordId(const char* pszLinkedRecordId);
    // Sets pszSplitTags to the split-tags text, null when there is none; always KRC_OK. Valid until
    // SetRecSplitTags or the record's destruction.
    KRETURNCODE GetRecSplitTags(const char*& pszSplitTags);
    KRETURNCODE SetRecSplitTags(const char* pszSplitTags);
    // A value of the caller's, never interpreted (0 for a new record); only its low 32 bits are kept.
    unsigned long GetUserData();
    void SetUserData(unsigned long dwUserData);
    // A day number stored and returned as given (KDATE_NONE for a new record).
    double GetRecurringDate();
    void SetRecurringDate(double dtRecurringDate);

    // Recurring flag and object, independent of each other. While the flag is set every field access,
    // text and dump of the record goes to the object, and fails with KERR_BAD_RECURRING while there is
    // none. IsRecurringRecord gives the flag as stored; SetRecurRecStatus stores it and neither creates
    // nor releases the object. GetRecurObject gives the object while the flag is set, else null (also
    // when one is held); it stays the record's.
    int IsRecurringRecord();
    void SetRecurRecStatus(int bRecurring);
    CKRecurring* GetRecurObject();
    // With the flag clear: returns 0 and takes nothing (the caller keeps pRecurring). With it set:
    // deletes the object held (unless it is pRecurring itself), takes ownership of pRecurring (null
    // included) and returns 1. The record deletes its object only while the flag is set: when it is
    // replaced, and when the record is destroyed.
    int SetRecurringObject(CKRecurring* pRecurring);

    // Questions about the schema, and the record's own field walk.
    //
    // The number of fields of the field template map (not the number of slots); 0 without a map.
    int GetFieldCount() const;
    // The map the record reads its fields through (its database's own, not a copy; null without one);
    // always KRC_OK.
    KRETURNCODE GetFieldTemplateMap(const CMapStringToPtr*& pFieldMap);
    // The field's type, or its display name (the template's own pointer, null for a field without a name,
    // valid as long as the map): KRC_OK. An unknown or null id: KRC_ERROR with KERR_FIELD_NOT_FOUND, no
    // message, the argument untouched.
    KRETURNCODE GetFieldType(const char* pszFieldId, KFIELDTYPE& eType);
    KRETURNCODE GetFieldName(const char* pszFieldId, const char*& pszName);
    // The record's own walk over its fields, in the map's order, on a position of its own (the database's
    // walk and those of other records are not disturbed). GetFirstFieldInfo starts it and gives the first
    // field, GetNextFieldInfo the next one: KRC_OK per field; KRC_NODATA at the end, for an empty schema
    // and before any GetFirstFieldInfo, the arguments then untouched. A field without a name gives an
    // empty name. Without a field template map: KRC_ERROR with KERR_DB_CORRUPT. CopyRecord and
    // GetMatchingRecord restart and move the walk of the record they read.
    KRETURNCODE GetFirstFieldInfo(CString& strFieldId, CString& strName, KFIELDTYPE& eType,
                                  unsigned long& dwFlags, unsigned short& wDisplayOrder);
    KRETURNCODE GetNextFieldInfo(CString& strFieldId, CString& strName, KFIELDTYPE& eType,
                                 unsigned long& dwFlags, unsigned short& wDisplayOrder);

    // Field values. For an ordinary record every getter and setter fails, tested in this order, with
    // KRC_ERROR and KERR_FIELD_NOT_FOUND for an unknown or null field id (no message), KERR_DB_CORRUPT
    // for a field without a slot in this record (added to the schema after the record was made),
    // KERR_TYPE_MISMATCH for a field of another type; the arguments and the stored value are then as they
    // were. A recurring record hands every call to its recurring object and returns its result
    // (KERR_BAD_RECURRING while it has none); the record checks nothing itself, and the pointers the
    // object hands out are the object's matter.
    //
    // Getters: KRC_OK with the value; KRC_NODATA for a field without a value (a typed getter then leaves
    // its argument untouched). Strings, binary blocks and the generic getter's value are handed out by
    // pointer into the record, valid until the field is written again or the record is destroyed. A
    // scalar value is overwritten in place, so the generic getter's pointer reads later writes; a string
    // or block gets a new value at every write. A date, time or span holding KDATE_NONE reads back as a
    // valid object: test its day number against KDATE_NONE.
    //
    // Setters: KRC_OK with a copy of the value stored; strings and blocks are copied, also from the
    // pointer a getter handed out for this very field. A value that cannot be created: KRC_ERROR with the
    // library's code and the field then without a value.
    //
    // The generic getter, for a field of any type: eType receives the field's type and pValue its value.
    // For a field without a value: KRC_NODATA, pValue set to null and eType untouched. A recurring
    // record's object answers straight into eType and pValue.
    KRETURNCODE GetField(const char* pszFieldId, KFIELDTYPE& eType, const tagKFIELD*& pValue);
    // The typed getters read a field of their own type only; the COleDateTime getter reads KFT_DATE,
    // KFT_TIME and KFT_DATETIME fields alike. The unsigned char getter gives a boolean's byte.
    KRETURNCODE GetField(const char* pszFieldId, int& nValue);
    KRETURNCODE GetField(const char* pszFieldId, double& dValue);
    KRETURNCODE GetField(const char* pszFieldId, unsigned char& bValue);
    KRETURNCODE GetField(const char* pszFieldId, COleDateTime& dtValue);
    KRETURNCODE GetField(const char* pszFieldId, COleDateTimeSpan& tsValue);
    KRETURNCODE GetField(const char* pszFieldId, const char*& pszValue);
    KRETURNCODE GetField(const char* pszFieldId, const unsigned char*& pbValue);

    // The generic setter: stores value as a value of type eType through the typed setter of that type,
    // which checks the field. An eType outside KFT_INTEGER to KFT_BINARY stores nothing: KRC_NODATA, no
    // last-error code (a recurring record's object gets eType and value unchecked).
    KRETURNCODE SetField(const char* pszFieldId, KFIELDTYPE eType, const tagKFIELD& value);
    // The typed setters write a field of their own type only (the boolean as a zero-extended 32-bit
    // word).
    KRETURNCODE SetField(const char* pszFieldId, int nValue);
    KRETURNCODE SetField(const char* pszFieldId, double dValue);
    KRETURNCODE SetField(const char* pszFieldId, unsigned char bValue);
    // eType must be KFT_DATE, KFT_TIME or KFT_DATETIME (else KERR_TYPE_MISMATCH, tested before the field
    // is looked up, so also for an unknown id) and equal the field's own type. A date whose status is not
    // valid is stored as KDATE_NONE; so is a span whose status is not valid (next).
    KRETURNCODE SetField(const char* pszFieldId, const COleDateTime& dtValue, KFIELDTYPE eType);
    KRETURNCODE SetField(const char* pszFieldId, const COleDateTimeSpan& tsValue);
    // A null string or block is stored as a value holding a null pointer.
    KRETURNCODE SetField(const char* pszFieldId, const char* pszValue);
    KRETURNCODE SetField(const char* pszFieldId, const unsigned char* pbValue);

    // Text of one field into strData, emptied first: the long form, or the short form when bShortForm is
    // nonzero. A field without a value gives empty text with KRC_OK. The long form shows KDATE_NONE as
    // "KEST NO DATE" and a binary value as "Binary data"; the short form drops the seconds of times,
    // date-times and spans, and gives empty text for both. KRC_ERROR with KERR_FIELD_NOT_FOUND for an
    // unknown or null id (tested first, also for a recurring record), KERR_BAD_RECURRING for a recurring
    // record without its object, KERR_DB_CORRUPT for a field without a slot; a conversion that fails
    // passes on the utility library's result. A recurring record's object renders the text itself.
    KRETURNCODE GetStrData(const char* pszFieldId, CString& strData, int bShortForm);
    // The record's dump to the log at level 4: a header with the record id, then one line per field in
    // the map's order, at most nFieldCount of them (-1 for all, any other negative count for none); a
    // field that cannot be rendered reads "Invalid field". KRC_OK, with the same work done whether
    // logging is on or off. A recurring record hands the dump to its object (without the count) and
    // returns its result, or KRC_ERROR with KERR_BAD_RECURRING while it has none. More fields than slots:
    // KRC_ERROR with KERR_DB_CORRUPT and no dump.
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
//
// Create it with AllocCKTranDB and release it with FreeCKTranDB. It owns every record it creates (AddNew,
// CopyRecord) and deletes them itself (DeleteCurrentRecord, DeleteAllRecords, its release): a record
// handed out stays the database's, and the pointer stays valid until the record is deleted or the
// database released. The field template map belongs to the database that created it; a database sharing
// it (the second AllocCKTranDB) and the records of both only point to it, so the owner must outlive every
// database sharing it: release a sharing database B before its owner A. A new database is closed; adding,
// copying and deleting records, the cursor, schema changes, the schema walk, GetFieldTemplateMap and
// GetMatchingRecord refuse a closed database with KERR_DB_NOT_OPEN (KRC_ERROR, nothing changed). There is
// one cursor and one field walk position per database, shared by every walk over it.
class KTRANDB_EXPORT CKTranDB {
public:
    // Use the factories below. The first form has an own, empty field template map; the second shares
    // pFieldMap, which it neither copies nor changes, and builds its excluded code set from it at once
    // when bExclusion is nonzero. bExclusion nonzero leaves the fields flagged KFF_NO_COMPARE and the
    // fixed codes out of matching. A new database is closed. A construction that fails releases what it
    // built and raises CMemoryException* (CException* for another fault of the class library).
    CKTranDB(unsigned long dwApplicationType, int bExclusion);
    CKTranDB(unsigned long dwApplicationType, const CMapStringToPtr* pFieldMap, int bExclusion);
    // Deletes every record and releases the containers and, when the database created it, the field
    // template map with its templates; a shared map is left alone.
    virtual ~CKTranDB();
    AFX_DECLARE_ALLOCATOR()

    CKTranDB(const CKTranDB&) = delete;
    CKTranDB& operator=(const CKTranDB&) = delete;

    // Lifecycle.
    //
    // Opens the database with the cursor on the first record of the record list (nowhere when there is
    // none). On an open database it changes nothing, the cursor included. Always KRC_OK.
    KRETURNCODE Open();
    // Closes the database and clears the cursor; records, schema, code sets, the status-ordered list and
    // the field walk position stay for the next Open. Always KRC_OK, also on a closed database.
    KRETURNCODE Close();
    // The application type given at construction (its low 32 bits), open or closed. Type 20 matches
    // records on field code 711 alone; types 2 and 3 date-sort the status-ordered walk.
    std::uint32_t GetApplicationType();

    // Field schema: one template per field id (ids compared exactly), enumerated in the order of
    // definition. It can be changed only on a database that owns its map, while it is open and holds no
    // records: every record gets its value slots when it is created. The single-field queries, the two
    // searches and GetFieldCount also answer on a closed database.
    //
    // Defines a field: a copy of pszName, eType and dwFlags (its low 32 bits; the low 16 bits are the
    // field code) stored unchecked, wDisplayOrder stored for the caller, and the next slot. Re-adding an
    // id with the same type, flags, display order and name (letter case aside) gives KRC_OK and changes
    // nothing. KRC_ERROR, tested in this order: KERR_NOT_SUPPORTED on a database that shares its map,
    // KERR_DB_NOT_OPEN, KERR_DB_NOT_EMPTY while it holds records, KERR_FIELD_NOT_FOUND for a null id,
    // KERR_FIELD_EXISTS for an id defined otherwise (a field without a name can never be re-added),
    // KERR_LOW_MEMORY or KERR_UNKNOWN; the schema is then as it was.
    KRETURNCODE AddField(const char* pszFieldId, const char* pszName, KFIELDTYPE eType,
                         unsigned long dwFlags, unsigned short wDisplayOrder);
    // Adds each field of pSourceMap, in its order, as AddField would: a merge, fields already defined the
    // same way being accepted. The same tests first; a null pSourceMap gives KERR_BAD_POINTER. The first
    // field that fails stops the copy with KRC_ERROR and its code; the fields added before it stay.
    KRETURNCODE CopyFieldMap(const CMapStringToPtr* pSourceMap);
    // The database's walk over its schema: GetFirstFieldInfo starts it and gives the first field,
    // GetNextFieldInfo the next one: KRC_OK per field; KRC_NODATA at the end, for an empty schema and
    // before any GetFirstFieldInfo, the arguments then untouched. A field without a name gives an empty
    // name. KRC_ERROR with KERR_DB_NOT_OPEN on a closed database, or KERR_LOW_MEMORY when the id or name
    // cannot be copied (the walk then stays where it was). Open and Close keep the position; the date
    // sort's search for its fields (BeginRecStatusSortLoop) moves it, so start a walk again after that.
    KRETURNCODE GetFirstFieldInfo(CString& strFieldId, CString& strName, KFIELDTYPE& eType,
                                  unsigned long& dwFlags, unsigned short& wDisplayOrder);
    KRETURNCODE GetNextFieldInfo(CString& strFieldId, CString& strName, KFIELDTYPE& eType,
                                 unsigned long& dwFlags, unsigned short& wDisplayOrder);
    // One field's type, flags word, display order or name: KRC_OK. An unknown or null id: KRC_ERROR with
    // KERR_FIELD_NOT_FOUND, no message, the argument untouched. GetFieldName hands out the template's own
    // name (null for a field without one), valid until the database that created the map is released.
    KRETURNCODE GetFieldType(const char* pszFieldId, KFIELDTYPE& eType);
    KRETURNCODE GetFieldFlags(const char* pszFieldId, unsigned long& dwFlags);
    KRETURNCODE GetDisplayOrder(const char* pszFieldId, unsigned short& wDisplayOrder);
    KRETURNCODE GetFieldName(const char* pszFieldId, const char*& pszName);
    // The two searches give the id of the first field, in the schema's order, that qualifies: KRC_OK.
    // None: KRC_ERROR with KERR_FIELD_NOT_FOUND and strFieldId emptied; KERR_LOW_MEMORY when the id
    // cannot be copied. GetDefaultFilterField: a field flagged KFF_DEFAULT_FILTER of type eType (for
    // KFT_DATE and KFT_TIME a KFT_DATETIME field fits as well). GetFieldId: a field whose flags have
    // every bit of dwMask set, a bit test over the whole word, field code included (a mask of 0 gives the
    // first field).
    KRETURNCODE GetDefaultFilterField(KFIELDTYPE eType, CString& strFieldId);
    KRETURNCODE GetFieldId(unsigned long dwMask, CString& strFieldId);
    // Both are 1 when the field's KFF_MANDATORY bit is set, else 0. That bit is also the lowest bit of
    // the field code, so every field with an odd code answers 1. An unknown id: 0 with
    // KERR_FIELD_NOT_FOUND.
    int IsMandatoryField(const char* pszFieldId);
    int IsMappedField(const char* pszFieldId);
    // The number of fields, open or closed.
    int GetFieldCount();
    // Hands out the database's field template map itself, not a copy (what the sharing AllocCKTranDB and
    // another database's CopyFieldMap take): KRC_OK. KRC_ERROR with KERR_DB_NOT_OPEN on a closed
    // database, pFieldMap untouched. The map lives until the database that created it is released.
    KRETURNCODE GetFieldTemplateMap(const CMapStringToPtr*& pFieldMap);

    // Record store and cursor. Records are kept in the order of addition. Every operation here but IsEof,
    // IsBof and GetRecordCount refuses a closed database with KERR_DB_NOT_OPEN. A record out-parameter is
    // written only with KRC_OK (CopyRecord: once the copy exists).
    //
    // Adds a record with a generated id at the end of the record list, puts the cursor on it and sets
    // pRecord to it: KRC_OK. The record has status KRECSTATUS_1 and an empty slot per field; a status
    // walk under way does not meet it. AddNew hands out only a whole record: when its id or value array
    // cannot be made, the record is taken back and the add fails (KRC_ERROR, KERR_LOW_MEMORY when memory
    // ran out), leaving pRecord and the cursor as they were. An id generation that fails gives its own
    // result; an id in use gives KRC_ERROR with KERR_BAD_RECORD_ID.
    KRETURNCODE AddNew(CKTranRec*& pRecord);
    // The same with a copy of pszRecordId, compared exactly (the empty string is an id; abc and ABC are
    // two): KRC_ERROR with KERR_BAD_RECORD_ID for a null id or one already in the index.
    KRETURNCODE AddNew(const char* pszRecordId, CKTranRec*& pRecord);
    // Adds a record as AddNew with a generated id does (pCopy, the cursor and a failure as there) and
    // copies the field values of pSource into it, by field id, in pSource's field order. pSource may
    // belong to another database with the same fields. Only values travel: the copy keeps its own id and
    // the initial status and attributes. The copy stops at the first field that pSource holds no value
    // for (KRC_NODATA) or that cannot be read or written (that operation's result), the fields before it
    // copied; the copy stays in the database in every case. A null pSource: KRC_ERROR with
    // KERR_BAD_POINTER, nothing added.
    KRETURNCODE CopyRecord(CKTranRec* pSource, CKTranRec*& pCopy);
    // Deletes the current record (from the status-ordered list as well) and moves the cursor to the next
    // record of the list it stands in: KRC_OK, or KRC_EOF when there is none (the cursor then after the
    // end). Pointers to the deleted record are invalid. No current record: KRC_BOF when the cursor is
    // before the first, else KRC_EOF, nothing deleted. An empty database: KRC_ERROR with KERR_DB_EMPTY.
    KRETURNCODE DeleteCurrentRecord();
    // Deletes every record (every record pointer is then invalid), empties the status-ordered list and
    // puts the cursor nowhere: KRC_OK. On an empty database nothing changes, the cursor included.
    KRETURNCODE DeleteAllRecords();
    // Cursor moves, setting pRecord to the record reached: KRC_OK. MoveFirst and MoveLast go to the first
    // or last record of the status-ordered list while BeginRecStatusSortLoop has filled it, else of the
    // record list; MoveNext and MovePrev follow the list the cursor stands in. An empty database: KRC_EOF
    // for all four. MoveNext from the last record gives KRC_EOF, leaving the cursor after the end
    // (MovePrev comes back to the last record); MovePrev from the first gives KRC_BOF, leaving it before
    // the front (MoveNext comes back); repeating the move changes nothing. pRecord is written only with
    // KRC_OK.
    KRETURNCODE MoveFirst(CKTranRec*& pRecord);
    KRETURNCODE MoveLast(CKTranRec*& pRecord);
    KRETURNCODE MoveNext(CKTranRec*& pRecord);
    KRETURNCODE MovePrev(CKTranRec*& pRecord);
    // Puts the cursor on the record with id pszRecordId (compared exactly), in the record list also
    // during a status walk: KRC_OK with pRecord. An unknown or null id: KRC_ERROR with
    // KERR_RECORD_NOT_FOUND and no message, the cursor and pRecord unchanged.
    KRETURNCODE GoToRecord(const char* pszRecordId, CKTranRec*& pRecord);
    // Sets pRecord to the current record: KRC_OK. No current record: KRC_BOF when the cursor is before
    // the first record, else KRC_EOF, pRecord untouched. A node without a record: KRC_ERROR with
    // KERR_BAD_POSITION and pRecord null.
    KRETURNCODE GetCurrentRecord(CKTranRec*& pRecord);
    // IsEof: 1 when no record is current and none follows (after the end); IsBof: 1 when no record is
    // current and none precedes (before the front); else 0. Both are 1 for a cursor that stands nowhere:
    // a closed or empty database, or every record deleted. GetRecordCount: the number of records. All
    // three answer on a closed database too.
    int IsEof();
    int IsBof();
    int GetRecordCount();

    // Matching.
    //
    // Finds the record that stands for the same item as pRecord: the first, in record-list order, whose
    // compared fields all hold values equal to pRecord's. pRecord may be one of this database's (it is
    // not skipped, so it finds itself unless an earlier record equals it) or of another whose schema has
    // the same field ids and types in the same order, such as one sharing this map. A field is compared
    // unless its code is excluded (with exclusion asked for: codes 2, 3, 5, 6, 7, 204 and those of fields
    // flagged KFF_NO_COMPARE, 711 aside) and, for application type 20, only when its code is 711. Numbers
    // and dates compare exactly, strings regardless of letter case, spaces and most punctuation, binary
    // values only by being there; two empty strings of code 711 differ. A compared field without a value
    // in either record makes them differ, and with no field compared nothing matches.
    //
    // KRC_OK with pMatch; KRC_NODATA, pMatch untouched, when nothing matches or pRecord's schema does not
    // fit. KRC_ERROR with KERR_DB_NOT_OPEN, KERR_BAD_POINTER for a null pRecord, or KERR_LOW_MEMORY when
    // the excluded code set cannot be built. The cursor and a status walk do not move; pRecord's own
    // field walk is restarted and moved.
    KRETURNCODE GetMatchingRecord(CKTranRec* pRecord, CKTranRec*& pMatch);

    // Status-ordered walk. BeginRecStatusSortLoop fills a second list of the records, which the cursor
    // moves then follow: the KRECSTATUS_4 records first, then those of status 3, 2 and 1, each group in
    // record-list order; records of any other status are left out. With fewer than two records the list
    // stays empty and the cursor walks the record list. With bSortByDate nonzero the groups 3, 2 and 1
    // are sorted by ascending date for application types 2 (date field code 8, time field code 9) and 3
    // (code 11, else 8); other types, or no such field, keep record-list order. The list is a snapshot:
    // records added later are not in it, deleted ones leave it. EndRecStatusSortLoop empties it, and so
    // does BeginRecStatusSortLoop first; a cursor standing in it is then put nowhere (start again with
    // MoveFirst, MoveLast or GoToRecord), one on the record list stays. Both always return KRC_OK, open
    // or closed, but the search for the sort fields, made until a date field has been found, walks the
    // schema: on a closed database it fails (KERR_DB_NOT_OPEN is set) and the groups stay unsorted, and
    // it moves the position of GetNextFieldInfo. An exception that leaves BeginRecStatusSortLoop leaves
    // the status-ordered list empty, so the cursor walks the records.
    KRETURNCODE BeginRecStatusSortLoop(int bSortByDate);
    KRETURNCODE EndRecStatusSortLoop();

    // Dump of the schema and the records to the log at level 4: every field, then at most nRecordCount
    // records (-1 for all, any other negative count for none), each with at most nFieldCount fields (see
    // CKTranRec::PrintSelf). Always KRC_OK, open or closed; a record whose dump fails is left out.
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
//
// AllocCKTranDB creates a database of dwApplicationType with an own, empty field template map, or, in the
// second form, sharing pFieldMap, normally another database's (its GetFieldTemplateMap), which must then
// outlive the new database and its records. bExclusion nonzero leaves the fields flagged KFF_NO_COMPARE
// and the fixed codes out of matching. Both set pDB: KRC_OK. On failure pDB is not written: KRC_ERROR
// with KERR_LOW_MEMORY or KERR_UNKNOWN, or KERR_BAD_POINTER for a null pFieldMap.
//
// FreeCKTranDB destroys the database with its records, its containers and, when it created it, its field
// template map, and sets pDB to null: KRC_OK, also for a null pDB, which does nothing. A fault while
// releasing gives KRC_ERROR with KERR_BAD_POINTER, pDB null all the same. Release a database that shares
// a map before the database owning it.
KTRANDB_EXPORT KRETURNCODE AllocCKTranDB(CKTranDB*& pDB, unsigned long dwApplicationType, int bExclusion);
KTRANDB_EXPORT KRETURNCODE AllocCKTranDB(CKTranDB*& pDB, unsigned long dwApplicationType,
                                         const CMapStringToPtr* pFieldMap, int bExclusion);
KTRANDB_EXPORT KRETURNCODE FreeCKTranDB(CKTranDB*& pDB);

#endif
