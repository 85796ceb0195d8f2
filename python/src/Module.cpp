// import ktrandb: the record database from Python.
#include <dlfcn.h>

#include <iterator>
#include <string>

#include <pybind11/pybind11.h>

#include "Bindings.h"
#include "Errors.h"
#include "FieldValue.h"
#include "KMatchRules.h"
#include "ModuleLog.h"

namespace py = pybind11;

namespace {

// The folder "ktrandb" beside this extension's own file, where its
// submodules written in Python (ktrandb.dask) are: with it as __path__,
// "import ktrandb.dask" finds them while "import ktrandb" stays this
// extension. Empty when the file cannot be told.
std::string SubmoduleFolder()
{
    // The address of this very function lies inside the extension, so dladdr reports the
    // extension's own file and not the interpreter's.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&SubmoduleFolder), &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    const std::string strFile = info.dli_fname;
    const size_t nSlash = strFile.rfind('/');
    // "/opt/lib/ktrandb.so" gives "/opt/lib/ktrandb". A name without a slash is taken as relative
    // to the current folder and gives "./ktrandb".
    return (nSlash == std::string::npos ? std::string(".") : strFile.substr(0, nSlash)) + "/ktrandb";
}

} // namespace

// Runs when the module is first imported. An exception that leaves the body makes the import fail,
// so the setup steps can simply throw.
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
files. partition_keys(rows, schema) gives each row the key that splits
pairing into parts without changing its answer (ktrandb.dask pairs that
way on a Dask cluster). dedupe(rows) gives each row the first row of its
group of duplicates, as `ktran dedupe` does.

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
    // Created at its final size with empty slots, so the loop must fill each one before the tuple
    // is handed to the module.
    py::tuple excluded(std::size(g_awAlwaysExcludedCodes));
    for (size_t i = 0; i < std::size(g_awAlwaysExcludedCodes); ++i)
        excluded[i] = py::int_(g_awAlwaysExcludedCodes[i]);
    module.attr("ALWAYS_EXCLUDED_CODES") = excluded;
    module.attr("SUBJECT_CODE") = py::int_(g_wSubjectCode);
    module.attr("SUBJECT_ONLY_TYPE") = py::int_(g_dwSubjectOnlyType);
    py::list path;
    const std::string strFolder = SubmoduleFolder();
    if (!strFolder.empty())
        path.append(py::str(strFolder));
    // Set even when the folder is unknown. The attribute is what makes Python treat the module as
    // a package; with an empty list the search for a submodule just finds nothing.
    module.attr("__path__") = path;
    // The three setup steps come before the bindings: the datetime API for value conversion, the
    // log hook so that messages are caught from the first database call, and the exception classes
    // that refusals are turned into.
    InitFieldValues();
    InstallLogCapture();
    RegisterErrors(module);
    BindRecord(module);
    BindDatabase(module);
    BindPair(module);
    BindDedupe(module);
    BindDiff(module);
    BindRead(module);
    BindWrite(module);
    BindPartition(module);
}
