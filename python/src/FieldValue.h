// One field value between Python and a record. Python objects are turned
// into a CFieldValue (recordfiles/Values.h) first, while the interpreter
// lock is held; storing it into a record (StoreValue there) needs no Python
// at all, so that pairing can load its databases with the lock released.
#ifndef KTRANDB_PY_FIELDVALUE_H
#define KTRANDB_PY_FIELDVALUE_H

#include <cstdint>
#include <string>

#include <pybind11/pybind11.h>

#include "KTranDB.h"
#include "recordfiles/Schema.h"
#include "recordfiles/Values.h"

// Where a value came from, for messages: "b_rows, row 3: " or nothing.
struct CValueOrigin {
    const char* pszList = nullptr;
    long nRow = 0;             // 1-based; 0 when the value is not part of a row
    std::string Prefix() const;
};

// Loads the interpreter's datetime API; called once at import.
void InitFieldValues();

// The value of obj for the field: an object of the field's Python type,
// None for no value, or a str in the form of a CSV cell. Raises TypeError
// naming the field and the types it takes, ValueError for text or values
// the field cannot hold, OverflowError for an integer beyond 32 bits.
CFieldValue ValueFromPython(pybind11::handle obj, const CFieldDef& field, const CValueOrigin& origin);

// The field's value as a Python object, None for no value (and for the
// database's no-date mark). Raises KtranError when the record refuses.
pybind11::object ValueToPython(CKTranRec& record, const CFieldDef& field);

#endif
