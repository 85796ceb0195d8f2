// The rows of one list given to pair or diff, read while the interpreter
// lock is held, and the ids they are answered with.
#ifndef KTRANDB_PY_ROWLIST_H
#define KTRANDB_PY_ROWLIST_H

#include <vector>

#include <pybind11/pybind11.h>

#include "recordfiles/Load.h"
#include "Rows.h"
#include "recordfiles/Schema.h"

struct CRowList {
    std::vector<CRow> rows;
    CLoadedRecords loaded;   // the values as written, when asked for

    // What the answer names a row by: its _id, or its number from 1.
    pybind11::object Id(size_t nIndex) const;
};

// Reads every row of the iterable; pszList names it in messages. With
// bKeepValues the list also holds each row's values as a data file would
// write them.
CRowList ReadRows(pybind11::iterable rows, const CSchema& schema, CFieldIndex& index, const char* pszList,
                  bool bKeepValues = false);

#endif
