// The rows of one list given to pair or diff, read while the interpreter
// lock is held, the ids they are answered with, and the list as a record
// source for the library's pairing.
#ifndef KTRANDB_PY_ROWLIST_H
#define KTRANDB_PY_ROWLIST_H

#include <string_view>
#include <unordered_set>
#include <vector>

#include <pybind11/pybind11.h>

#include "recordfiles/Load.h"
#include "Rows.h"
#include "recordfiles/Schema.h"

struct CRowList {
    const char* pszList = "rows";   // the argument's name, for messages: "a_rows"
    std::vector<CRow> rows;
    CLoadedRecords loaded;   // the values as written, when asked for

    // What the answer names a row by: its _id, or its number from 1.
    pybind11::object Id(size_t nIndex) const;
};

// Reads every row of the iterable; pszList (a static text) names it in
// messages. With bKeepValues the list also holds each row's values as a
// data file would write them.
CRowList ReadRows(pybind11::iterable rows, const CSchema& schema, CFieldIndex& index, const char* pszList,
                  bool bKeepValues = false);

// The rows of a list as the records of one side of a pairing: row i's
// record is the i-th, added as Database.add adds it. Touches no Python
// object, so it loads with the interpreter lock released. Keeps the schema
// and the list by reference: both must outlive it.
//
// Failures are CRefusals: a row's own name the list and the row ("b_rows,
// row 3: adding record 'x'"); a refusal of the pairing loop for a record
// handed over is "pairing a record", with the database's code and message.
class CRowSource : public CRecordSource {
public:
    CRowSource(const CSchema& schema, const CRowList& list) : m_schema(schema), m_list(list) {}

    void Load(CDatabase& db, const CRecordHandler* pOnRecord) override;

private:
    CKTranRec* AddRecord(CDatabase& db, const CRow& row, bool bHandedOn);

    const CSchema& m_schema;
    const CRowList& m_list;
    std::unordered_set<std::string_view> m_ids;   // the ids given so far, while records are handed on
};

#endif
