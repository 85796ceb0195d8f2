#include "RowList.h"

#include <string>

#include "Errors.h"
#include "ModuleLog.h"

namespace py = pybind11;

// A row without an _id answers with a Python int: index 0 gives 1.
py::object CRowList::Id(size_t nIndex) const
{
    const CRow& row = rows[nIndex];
    return row.bHasId ? py::object(py::str(row.strId)) : py::object(py::int_(nIndex + 1));
}

CRowList ReadRows(py::iterable rows, const CSchema& schema, CFieldIndex& index, const char* pszList, bool bKeepValues)
{
    CRowList list;
    list.pszList = pszList;
    CValueOrigin origin;
    origin.pszList = pszList;
    for (py::handle row : rows) {
        ++origin.nRow;
        CLoadedRecord* pLoaded = nullptr;
        if (bKeepValues)
            pLoaded = &list.loaded.emplace_back();
        list.rows.push_back(RowFromPython(row, schema, index, origin, pLoaded));
        if (pLoaded != nullptr)
            pLoaded->strId = list.rows.back().bHasId ? list.rows.back().strId : std::to_string(origin.nRow);
    }
    return list;
}

void CRowSource::Load(CDatabase& db, const CRecordHandler* pOnRecord)
{
    m_ids.clear();
    for (size_t i = 0; i < m_list.rows.size(); ++i) {
        CKTranRec* pRecord = nullptr;
        try {
            pRecord = AddRecord(db, m_list.rows[i], pOnRecord != nullptr);
        } catch (const CRefusal& refusal) {
            throw CRefusal(refusal, std::string(m_list.pszList) + ", row " + std::to_string(i + 1) + ": ");
        }
        if (pOnRecord == nullptr)
            continue;
        // Matching the record and letting it go are, to Python, pairing it.
        BeginModuleCall();
        try {
            (*pOnRecord)(*pRecord);
        } catch (const CKtranError&) {
            throw CRefusal("pairing a record");
        }
    }
}

CKTranRec* CRowSource::AddRecord(CDatabase& db, const CRow& row, bool bHandedOn)
{
    // A record handed on may leave the database at once, and its id with
    // it. A repeated id is then given to the database once more before the
    // row's own record asks for it, so that the refusal is still the
    // database's own, with its code and message.
    if (bHandedOn && row.bHasId && !m_ids.insert(row.strId).second)
        NewRecord(db.Db(), row);
    return AddRow(db.Db(), m_schema, row);
}
