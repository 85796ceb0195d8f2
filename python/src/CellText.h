// A value from Python as the text of a CSV cell, the form in which ktran
// diff shows and compares the values it was given.
#ifndef KTRANDB_PY_CELLTEXT_H
#define KTRANDB_PY_CELLTEXT_H

#include <string>

#include "FieldValue.h"

// "42", "1.5" (the shortest text that reads back as the same number),
// "true", "2026-12-22", "10:30:00", "2026-12-22 10:30:00" (UTC), "1:02:03:04",
// base64 for bytes, text as it is; empty for no value.
std::string CellText(const CFieldValue& value, KFIELDTYPE eType);

#endif
