/*
 * Opens a database for a schema, either defining its fields one by one or taking the field map of
 * a database that exists already, and frees it on destruction.
 */
#include "recordfiles/Load.h"

#include "recordfiles/Error.h"

CDatabase::CDatabase(const CSchema& schema)
{
    CheckResult(AllocCKTranDB(m_pDB, schema.dwApplicationType, schema.bExclusion ? 1 : 0), "creating a database");
    try {
        CheckResult(m_pDB->Open(), "opening a database");
        for (const CFieldDef& field : schema.fields)
            CheckResult(m_pDB->AddField(field.strId.c_str(), field.strName.c_str(), field.eType, field.dwFlags,
                                        field.wDisplayOrder),
                        "defining field '" + field.strId + "'");
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the database is
        // freed here before the error goes on.
        FreeCKTranDB(m_pDB);
        throw;
    }
}

CDatabase::CDatabase(const CSchema& schema, CDatabase& owner)
{
    const CMapStringToPtr* pFieldMap = nullptr;
    // The fields come from the owner's map, so this constructor makes no AddField calls.
    CheckResult(owner.Db().GetFieldTemplateMap(pFieldMap), "reading the field map");
    CheckResult(AllocCKTranDB(m_pDB, schema.dwApplicationType, pFieldMap, schema.bExclusion ? 1 : 0),
                "creating a database");
    try {
        CheckResult(m_pDB->Open(), "opening a database");
    } catch (...) {
        FreeCKTranDB(m_pDB);
        throw;
    }
}

CDatabase::~CDatabase()
{
    FreeCKTranDB(m_pDB);
}

std::string CDatabase::RecordId(CKTranRec& record)
{
    const char* pszId = nullptr;
    CheckResult(record.GetRecordId(pszId), "reading a record id");
    // Returned as a string of its own, not as the record's pointer.
    return pszId;
}
