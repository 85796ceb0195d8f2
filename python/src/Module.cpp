// import ktrandb: the record database from Python.
#include <iterator>

#include <pybind11/pybind11.h>

#include "Bindings.h"
#include "Errors.h"
#include "FieldValue.h"
#include "KMatchRules.h"
#include "ModuleLog.h"

namespace py = pybind11;

PYBIND11_MODULE(ktrandb, module)
{
    module.doc() = R"(The in-memory record database, with its exact matching rules.

Database(schema) holds records of one schema; db.match(record) finds the
record equal to a given one field by field (strings compared without regard
to letter case, spaces and most punctuation; fields flagged no_compare left
out when exclusion is on). pair(a_rows, b_rows, schema) pairs two lists of
rows the way `ktran pair` pairs two CSV files, and diff(a_rows, b_rows,
schema, explain=False) says what a synchronisation would do, as `ktran
diff` does. read(path) reads a CSV, vCard or iCalendar file as ktran does,
giving its schema and rows; pair and diff also take the paths of such
files.

Schemas take the JSON form that ktran reads: a path to a schema file, a dict
{"application_type": N, "exclusion": bool, "fields": [...]}, or the list of
fields alone. Field values are int, float, bool, str, bytes, datetime.date,
datetime.time, datetime.datetime and datetime.timedelta by the field's type,
None for no value, or a str in the field's CSV cell form ("2026-12-22",
"1:02:03:04", base64 for binary). The database keeps whole seconds, and a
datetime with a time zone as its UTC time.

Refusals of the database raise KtranError (NotFoundError for an unknown
field or record id), with the database's last-error code and message.
)";
    // The matching rules as values, as the database applies them.
    module.attr("MATCH_STRIP_SET") = py::str(g_szMatchStripSet);
    py::tuple excluded(std::size(g_awAlwaysExcludedCodes));
    for (size_t i = 0; i < std::size(g_awAlwaysExcludedCodes); ++i)
        excluded[i] = py::int_(g_awAlwaysExcludedCodes[i]);
    module.attr("ALWAYS_EXCLUDED_CODES") = excluded;
    module.attr("SUBJECT_CODE") = py::int_(g_wSubjectCode);
    module.attr("SUBJECT_ONLY_TYPE") = py::int_(g_dwSubjectOnlyType);
    InitFieldValues();
    InstallLogCapture();
    RegisterErrors(module);
    BindRecord(module);
    BindDatabase(module);
    BindPair(module);
    BindDiff(module);
    BindRead(module);
}
