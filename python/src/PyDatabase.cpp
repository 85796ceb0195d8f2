/*
 * Ties a schema, its id lookup and an open database together for the Python objects. Adding a row
 * creates its record, remembers the pointer and then stores the values.
 */
#include "PyDatabase.h"

#include "Errors.h"

CPyDatabase::CPyDatabase(const CSchema& schema)
    : m_schema(schema), m_index(schema),
      m_pDatabase(WithToolRefusals([&] { return std::make_unique<CDatabase>(schema); }))
{
}

// The last initializer reads m_pOwner, so m_pOwner must stay declared before m_pDatabase.
CPyDatabase::CPyDatabase(const CSchema& schema, std::shared_ptr<CPyDatabase> pOwner)
    : m_schema(schema), m_index(schema), m_pOwner(std::move(pOwner)),
      m_pDatabase(WithToolRefusals([&] { return std::make_unique<CDatabase>(schema, *m_pOwner->m_pDatabase); }))
{
}

CPyDatabase::~CPyDatabase() = default;

const CFieldDef& CPyDatabase::Field(const std::string& strId) const
{
    // "_id" and "_status" have negative places too, so they count as unknown fields here.
    const int nPlace = m_index.Find(strId);
    if (nPlace < 0)
        ThrowNotFound(KERR_FIELD_NOT_FOUND, "no field '" + strId + "' in the schema");
    return m_schema.fields[static_cast<size_t>(nPlace)];
}

CKTranRec* CPyDatabase::Add(const CRow& row)
{
    // Remembered before its values are stored: a record whose store fails
    // stays in the database all the same.
    m_records.reserve(m_records.size() + 1);
    // With the room reserved above, remembering the new record cannot fail on memory.
    CKTranRec* pRecord = NewRecord(Db(), row);
    m_records.push_back(pRecord);
    FillRecord(*pRecord, m_schema, row);
    return pRecord;
}
