// White-box access for tests: the classes name these as friends, so tests
// can reach private members and operations without changing the classes.
// One definition for every test program; extend it here, never elsewhere.
#ifndef KTRAN_TEST_TESTACCESS_H
#define KTRAN_TEST_TESTACCESS_H

#include "KTranDB.h"
#include "database/match/MatchIndex.h"

class CKTranDBTestAccess {
public:
    // Members.
    static std::uint32_t& ApplicationType(CKTranDB& db) { return db.m_dwApplicationType; }
    // This is a reference to the pointer, not to the list, so the result may be null and must be
    // checked or known before it is followed.
    static CPtrList*& RecordList(CKTranDB& db) { return db.m_pRecordList; }
    static CPtrList*& SortedList(CKTranDB& db) { return db.m_pSortedList; }
    static CMapStringToPtr*& FieldMap(CKTranDB& db) { return db.m_pFieldMap; }
    static CMapStringToPtr*& RecordIdMap(CKTranDB& db) { return db.m_pRecordIdMap; }
    static std::int32_t& ExclusionRequested(CKTranDB& db) { return db.m_bExclusionRequested; }
    static std::int32_t& ExcludedBuilt(CKTranDB& db) { return db.m_bExcludedBuilt; }
    // The two code maps are held by value, so unlike the lists and maps above they exist as long
    // as the database does and cannot be swapped by pointer.
    static CMapPtrToPtr& IncludedCodes(CKTranDB& db) { return db.m_IncludedCodes; }
    static CMapPtrToPtr& ExcludedCodes(CKTranDB& db) { return db.m_ExcludedCodes; }
    static POSITION& Current(CKTranDB& db) { return db.m_posCurrent; }
    static POSITION& Prev(CKTranDB& db) { return db.m_posPrev; }
    static POSITION& Next(CKTranDB& db) { return db.m_posNext; }
    // The schema walk keeps its place here, apart from the three positions above. It is null
    // before a walk starts, and comparing it before and after a call shows whether that call
    // disturbed the walk.
    static POSITION& FieldIter(CKTranDB& db) { return db.m_posFieldIter; }
    // Writing this changes the flag alone and does not run Open or Close.
    static std::int32_t& IsOpen(CKTranDB& db) { return db.m_bOpen; }
    static std::int32_t& OwnsFieldMap(CKTranDB& db) { return db.m_bOwnsFieldMap; }
    static CString& SortDateField(CKTranDB& db) { return db.m_strSortDateField; }
    static CString& SortTimeField(CKTranDB& db) { return db.m_strSortTimeField; }

    // Private operations.
    static KRETURNCODE AddFieldTemplate(CKTranDB& db, const char* id, KFIELDTYPE t, unsigned long f,
                                        unsigned short o, const char* name)
    {
        return db.AddFieldTemplate(id, t, f, o, name);
    }
    static KRETURNCODE AllocKDB(CKTranDB& db) { return db.AllocKDB(); }
    static KRETURNCODE FreeKDB(CKTranDB& db) { return db.FreeKDB(); }
    static KRETURNCODE AllocFieldMap(CKTranDB& db) { return db.AllocFieldMap(); }
    static KRETURNCODE FreeFieldMap(CKTranDB& db) { return db.FreeFieldMap(); }
    static KRETURNCODE AllocFieldTemplate(CKTranDB& db, tagKTRANFIELDTEMPLATE*& p) { return db.AllocFieldTemplate(p); }
    static KRETURNCODE FreeFieldTemplate(CKTranDB& db, tagKTRANFIELDTEMPLATE*& p) { return db.FreeFieldTemplate(p); }
    static KRETURNCODE BuildExcludedList(CKTranDB& db) { return db.BuildExcludedList(db.m_ExcludedCodes); }
    static KRETURNCODE BuildIncludedList(CKTranDB& db) { return db.BuildIncludedList(db.m_IncludedCodes); }
    static int IsCompatibleRecord(CKTranDB& db, CKTranRec* r) { return db.IsCompatibleRecord(r); }
    static int IsEqual(CKTranDB& db, CKTranRec* a, CKTranRec* b) { return db.IsEqual(a, b); }
    static int IsEqual(CKTranDB& db, KFIELDTYPE t, const tagKFIELD& a, const tagKFIELD& b, int bEmptyEqual)
    {
        return db.IsEqual(t, a, b, bEmptyEqual);
    }
    static KRETURNCODE SortByDate(CKTranDB& db, CPtrArray& group) { return db.SortByDate(group); }
    // GetMatchingRecord answered by the literal scan, never the index.
    static KRETURNCODE ScanForMatch(CKTranDB& db, CKTranRec* r, CKTranRec*& m) { return db.FindMatch(r, m, 0); }
    static int HasMatchIndex(CKTranDB& db) { return db.m_pMatchIndex != nullptr && db.m_pMatchIndex->IsBuilt(); }
    static void DropMatchIndex(CKTranDB& db)
    {
        if (db.m_pMatchIndex != nullptr)
            db.m_pMatchIndex->Drop();
    }
    // The match index keeps only qwMask's bits of every key, so that values
    // share keys (0: every record has one key); it is built again at the
    // next match. The database's own setting, kept across rebuilds.
    static void NarrowMatchKeys(CKTranDB& db, std::uint64_t qwMask)
    {
        if (db.m_pMatchIndex != nullptr) {
            db.m_pMatchIndex->m_qwKeyMask = qwMask;
            db.m_pMatchIndex->Drop();
        }
    }
    // How many keyed candidates the index's queries have verified and found
    // unequal, since the database was made.
    static std::uint64_t MatchMisses(CKTranDB& db)
    {
        return db.m_pMatchIndex != nullptr ? db.m_pMatchIndex->m_nMisses : 0;
    }
    // How many groups of values of the empty family the index holds.
    static std::size_t MatchGroups(CKTranDB& db)
    {
        return db.m_pMatchIndex != nullptr ? db.m_pMatchIndex->m_nGroups : 0;
    }
    static void GetSortFldInfo(CKTranDB& db) { db.GetSortFldInfo(); }
    static CString GetStrFieldType(CKTranDB& db, KFIELDTYPE t) { return db.GetStrFieldType(t); }
};

// Works for records as the class above does for the database, with the same care needed when
// writing through a reference.
class CKTranRecTestAccess {
public:
    static char*& RecordId(CKTranRec& r) { return r.m_pszRecordId; }
    // The record deletes the object it holds, so one placed here must come from new and must not
    // be deleted by the test as well.
    static CKRecurring*& Recurring(CKTranRec& r) { return r.m_pRecurring; }
    // A member separate from the pointer above: setting one leaves the other as it was.
    static std::int32_t& RecurringFlag(CKTranRec& r) { return r.m_bRecurring; }
    static POSITION& FieldIter(CKTranRec& r) { return r.m_posFieldIter; }
    static CPtrArray*& Values(CKTranRec& r) { return r.m_pValues; }
    static CMapStringToPtr*& RecordIdMap(CKTranRec& r) { return r.m_pRecordIdMap; }
    // The map is const as seen from the record, so entries can be looked up but not changed
    // through it, though the pointer itself can be replaced.
    static const CMapStringToPtr*& FieldMap(CKTranRec& r) { return r.m_pFieldMap; }

    static KRETURNCODE AllocRecord(CKTranRec& r) { return r.AllocRecord(); }
    static KRETURNCODE FreeRecord(CKTranRec& r) { return r.FreeRecord(); }
    static KRETURNCODE GetFieldPtr(CKTranRec& r, const char* id, KFIELDTYPE t, tagKFIELD*& v)
    {
        return r.GetFieldPtr(id, t, v);
    }
    static KRETURNCODE GetFieldTemplate(CKTranRec& r, const char* id, KFIELDTYPE t, tagKTRANFIELDTEMPLATE*& p)
    {
        return r.GetFieldTemplate(id, t, p);
    }
    static CString GetStrFieldType(CKTranRec& r, KFIELDTYPE t) { return r.GetStrFieldType(t); }
};

#endif
