// One open database built from a schema, released when it goes out of
// scope.
#ifndef KTRAN_TOOL_DATABASE_H
#define KTRAN_TOOL_DATABASE_H

#include <string>

#include "KTranDB.h"
#include "Schema.h"

class CDatabase {
public:
    // A database with a map of its own, holding the schema's fields in the
    // order of the schema file.
    explicit CDatabase(const CSchema& schema);
    // A database on the field map of another; it must be released before
    // that other one, whose map it uses.
    CDatabase(const CSchema& schema, CDatabase& owner);
    ~CDatabase();

    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    CKTranDB& Db() { return *m_pDB; }

    // The id of one of this database's records.
    static std::string RecordId(CKTranRec& record);

private:
    CKTranDB* m_pDB = nullptr;
};

#endif
