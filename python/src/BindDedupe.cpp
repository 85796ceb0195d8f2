// ktrandb.dedupe: ktran dedupe over rows that are already in Python, or
// over a data file.
#include <string>

#include "Bindings.h"
#include "DataFiles.h"
#include "Errors.h"
#include "PairInput.h"
#include "SchemaArg.h"
#include "recordfiles/Dedupe.h"
#include "recordfiles/Pairing.h"

namespace py = pybind11;

namespace {

// by_identity: None for ktran's default (by UID for address books and
// calendars, by content for CSV and rows), else a bool.
bool ByIdentity(py::handle byIdentity, const CPairInput& input, const CInputOptions& options)
{
    // A Python bool is required exactly, so an int such as 1 is refused with TypeError instead of
    // being read as true.
    if (!byIdentity.is_none()) {
        if (!py::isinstance<py::bool_>(byIdentity))
            RaisePython(PyExc_TypeError,
                        std::string("by_identity takes a bool or None, got ") + Py_TYPE(byIdentity.ptr())->tp_name);
        return byIdentity.cast<bool>();
    }
    // Rows held in Python have no file format to ask about, so None means grouping by content for
    // them and nothing more is looked up.
    if (!input.IsFile())
        return false;
    // The format of a name that does not tell it is read from the first
    // line, which may wait on a pipe: not with the lock held.
    EInputFormat eFormat = EInputFormat::eAuto;
    {
        py::gil_scoped_release unlocked;
        eFormat = FormatOf(options, input.Path());
    }
    // With eAuto the format alone decides, so it has to be known by this point. The explicit True
    // or False above returns earlier and never needs the format.
    return PairsByIdentity(EPairBy::eAuto, eFormat);
}

// Resolves the schema and the identity choice, prepares the rows, runs the search without the
// interpreter lock, then takes the lock back to turn record indexes into Python ids. The work on
// Python objects has to stay outside the unlocked block.
py::list Dedupe(py::object rowsArg, py::object schemaArg, py::object byIdentity, py::object appType,
                py::object exclusion, py::object format, py::object delimiter, bool bStrict, py::object fold,
                py::object encoding)
{
    CPairInput rows(rowsArg, "rows");
    const CInputOptions input = InputFromPython(CInputArgs{format, delimiter, fold, encoding, bStrict});
    // A file can supply its own schema when schemaArg is None, so it goes through DataFileSchema
    // with its path and reading options. Rows take the schema from the argument alone.
    const CSchema schema = rows.IsFile() ? DataFileSchema(schemaArg, rows.Path(), input, appType, exclusion, "rows")
                                         : SchemaFromPython(schemaArg, appType, exclusion);
    const bool bByIdentity = ByIdentity(byIdentity, rows, input);
    CFieldIndex index(schema);
    // The last argument is false here, while Diff in BindDiff.cpp passes true and later reads
    // Loaded(). This function uses only Source() and Id().
    rows.Prepare(schema, index, input, false);
    // Declared outside the block so that the result outlives the unlocked scope and is read once
    // the lock is held again.
    CDedupe dedupe;
    {
        py::gil_scoped_release unlocked;
        dedupe = WithToolRefusals([&] { return DedupeSource(schema, rows.Source(), bByIdentity); });
    }
    // The list is created at its full length with empty slots, so the loop has to fill each one
    // before it is returned.
    py::list leaders(dedupe.records.size());
    for (size_t i = 0; i < dedupe.records.size(); ++i) {
        const CDedupeRecord& record = dedupe.records[i];
        // nLeader is a zero-based record index, negative for a record that leads its group. The
        // cast of a negative value gives a huge number, which is harmless only because the test
        // below keeps it from being used as an index.
        const size_t nLeader = static_cast<size_t>(record.nLeader);
        const py::object leader =
            record.nLeader >= 0 ? rows.Id(nLeader, &dedupe.records[nLeader].strId) : py::object(py::none());
        // For the rows Ana Souza, Li, ANA SOUZA the third record has nLeader 0, so it gives (3,
        // 1), while the first two have a negative nLeader and give (1, None) and (2, None).
        leaders[i] = py::make_tuple(rows.Id(i, &record.strId), leader);
    }
    return leaders;
}

} // namespace

void BindDedupe(py::module_& module)
{
    // Only rows and schema may be given by position. The names and their order here must match the
    // parameters of Dedupe, since pybind11 pairs them by position.
    module.def("dedupe", &Dedupe, py::arg("rows"), py::arg("schema") = py::none(), py::kw_only(),
               py::arg("by_identity") = py::none(), py::arg("application_type") = py::none(),
               py::arg("exclusion") = py::none(), py::arg("input_format") = py::none(),
               py::arg("delimiter") = py::none(), py::arg("strict") = false, py::arg("fold") = py::none(),
               py::arg("encoding") = py::none(),
               R"(Finds the duplicates among rows, as `ktran dedupe` does.

Returns a list of (id, leader_id or None), one per row, in its order: each
row's leader is the first row of its group of duplicates, None for a row
that is the first of its group (alone or not). Each row is asked for its
twin among the rows before it, the first that the database finds equal to
it, and takes that twin's leader, or the twin itself when it leads; so a
row is equal to its twin, not necessarily to its leader (the database's
equality is not transitive: under the subject code 711 "" equals "--" but
not another "").

rows is an iterable of rows as pair() takes them (dicts or tuples, ids as
there), with the schema given as for Database; or the path (str or
os.PathLike) of a data file, read as read() reads it, with the schema None
for the built-in one of vCard or iCalendar data. application_type and
exclusion override the schema; input_format, delimiter, strict, fold and
encoding are read()'s and apply to a file only.

by_identity: True groups records with the same identity first, as `ktran
dedupe --by-id` does (a card's or event's UID, or the digest of its
content; a CSV row's _id), False groups by content alone (--by-content);
None does the first for vCard and iCalendar files and the second for CSV
files and rows.

The rows are read first; the database is built and searched, and a file
read, with the interpreter lock released.

    ktrandb.dedupe([{"name": "Ana Souza"}, {"name": "Li"}, {"name": "ANA SOUZA"}],
                   [{"id": "name", "type": "string", "code": 100}])
    # [(1, None), (2, None), (3, 1)]
    ktrandb.dedupe("phone.vcf")    # the cards' own UIDs
    # [('uid-1', None), ('uid-2', None), ('uid-7', 'uid-1'), ...])");
}
