// The objects behind ktrandb.Database and ktrandb.Record. A record holds a
// shared reference to its database, and a database built on another one's
// field map holds a reference to that one, so that neither a record nor a
// sharing database can outlive what it points into.
#ifndef KTRANDB_PY_PYDATABASE_H
#define KTRANDB_PY_PYDATABASE_H

#include <memory>
#include <string>
#include <vector>

#include "recordfiles/Load.h"
#include "Rows.h"
#include "recordfiles/Schema.h"

class CPyDatabase : public std::enable_shared_from_this<CPyDatabase> {
public:
    // An open database with a field map of its own.
    explicit CPyDatabase(const CSchema& schema);
    // An open database on pOwner's field map.
    CPyDatabase(const CSchema& schema, std::shared_ptr<CPyDatabase> pOwner);
    ~CPyDatabase();

    CPyDatabase(const CPyDatabase&) = delete;
    CPyDatabase& operator=(const CPyDatabase&) = delete;

    CKTranDB& Db() { return m_pDatabase->Db(); }
    const CSchema& Schema() const { return m_schema; }
    CFieldIndex& Index() { return m_index; }

    // The field with this id; NotFoundError when the schema has none.
    const CFieldDef& Field(const std::string& strId) const;

    // Adds the row's record, remembering it for iteration.
    CKTranRec* Add(const CRow& row);
    // The records in the order they were added, which is the database's
    // record list order (records are never deleted from Python).
    const std::vector<CKTranRec*>& Records() const { return m_records; }

private:
    CSchema m_schema;
    CFieldIndex m_index;
    std::shared_ptr<CPyDatabase> m_pOwner;      // declared first: released after the database
    std::unique_ptr<CDatabase> m_pDatabase;
    std::vector<CKTranRec*> m_records;
};

struct CPyRecord {
    std::shared_ptr<CPyDatabase> pDatabase;
    CKTranRec* pRecord = nullptr;
};

#endif
