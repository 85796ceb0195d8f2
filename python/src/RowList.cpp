/*
 * Reads a whole Python iterable into rows, numbering them from 1 for messages, and makes the ids
 * that answers use.
 */
#include "RowList.h"

#include <string>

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
    CValueOrigin origin;
    origin.pszList = pszList;
    for (py::handle row : rows) {
        ++origin.nRow;
        CLoadedRecord* pLoaded = nullptr;
        if (bKeepValues)
            pLoaded = &list.loaded.emplace_back();
        // pLoaded is used only within this pass, before another entry is appended.
        list.rows.push_back(RowFromPython(row, schema, index, origin, pLoaded));
        if (pLoaded != nullptr)
            pLoaded->strId = list.rows.back().bHasId ? list.rows.back().strId : std::to_string(origin.nRow);
    }
    return list;
}
