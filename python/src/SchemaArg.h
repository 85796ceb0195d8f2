// The schema that Database() and pair() are given, read by the tool's own
// schema reader so that it means the same as a schema file for ktran.
#ifndef KTRANDB_PY_SCHEMAARG_H
#define KTRANDB_PY_SCHEMAARG_H

#include <pybind11/pybind11.h>

#include "recordfiles/Schema.h"

// schema: a path to a schema file; the schema's JSON form as a dict; or only
// its list of fields. A dict or list without an application type or an
// exclusion switch gets 1 and True. appType and exclusion, unless None,
// override what the schema says. Raises ValueError with the reader's message
// for a schema it refuses, and FileNotFoundError or another OSError for a
// schema file that cannot be read.
CSchema SchemaFromPython(pybind11::handle schema, pybind11::handle appType, pybind11::handle exclusion);

// The schema's JSON form as a dict, every key given, which the functions
// that take a schema read back as the same schema.
pybind11::dict SchemaToPython(const CSchema& schema);

// appType and exclusion, unless None, replace the schema's.
void ApplySchemaOverrides(CSchema& schema, pybind11::handle appType, pybind11::handle exclusion);

#endif
