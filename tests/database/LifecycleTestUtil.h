// Shared pieces of the database object tests: code set contents, records
// put straight into the record list, and a schema to share.
#ifndef KTRAN_TEST_LIFECYCLETESTUTIL_H
#define KTRAN_TEST_LIFECYCLETESTUTIL_H

#include <cstdint>
#include <set>

#include "KTranDB.h"
#include "TestAccess.h"

using DB = CKTranDBTestAccess;

// Private to each test file, so that helpers of the same name elsewhere in
// the test program never clash.
namespace {

// The codes held by a code set.
inline std::set<unsigned> CodesOf(const CMapPtrToPtr& codes)
{
    std::set<unsigned> out;
    POSITION pos = codes.GetStartPosition();
    while (pos != nullptr) {
        void* pKey = nullptr;
        void* pValue = nullptr;
        codes.GetNextAssoc(pos, pKey, pValue);
        out.insert(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pKey)));
    }
    return out;
}

// A record in the database's list, without going through the record store;
// the database destroys it with its other records. A null id gives a record
// without one.
inline CKTranRec* PutRecord(CKTranDB& db, const char* pszId)
{
    CKTranRec* pRecord = pszId != nullptr ? new CKTranRec(pszId, DB::RecordIdMap(db), DB::FieldMap(db))
                                          : new CKTranRec(DB::RecordIdMap(db), DB::FieldMap(db));
    DB::RecordList(db)->AddTail(pRecord);
    return pRecord;
}

// A list entry without a record: counted as a record, passed over by the
// release.
inline POSITION PutEmptyEntry(CKTranDB& db) { return DB::RecordList(db)->AddTail(nullptr); }

// Codes always excluded, whatever the schema.
inline std::set<unsigned> FixedExcludedCodes() { return {2, 3, 5, 6, 7, 204}; }

}  // namespace

#endif
