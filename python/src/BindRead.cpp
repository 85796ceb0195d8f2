// ktrandb.read: a data file, as ktran reads it, as the schema and rows that
// pair() and diff() take.
#include <string>
#include <vector>

#include "Bindings.h"
#include "DataFiles.h"
#include "Errors.h"
#include "SchemaArg.h"

namespace py = pybind11;

namespace {

py::list RowsOf(const CSchema& schema, CLoadedRecords& records)
{
    // One key object per column, shared by every row, so that giving the
    // rows back finds each field by identity.
    const py::str idKey("_id"), statusKey("_status");
    std::vector<py::str> keys;
    keys.reserve(schema.fields.size());
    for (const CFieldDef& field : schema.fields)
        keys.emplace_back(field.strId);
    py::list rows(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        CLoadedRecord& record = records[i];
        py::dict row;
        row[idKey] = FileText(record.strId);
        row[statusKey] = py::int_(record.nStatus);
        for (size_t nField = 0; nField < keys.size(); ++nField) {
            const CLoadedValue& value = record.values[nField];
            row[keys[nField]] = value.bPresent ? FileText(value.Stored()) : py::none();
        }
        rows[i] = row;
        // The file's text is let go as its row is made.
        std::vector<CLoadedValue>().swap(record.values);
    }
    return rows;
}

py::tuple Read(py::object path, py::object schemaArg, py::object format, py::object delimiter, bool bStrict,
               py::object fold, py::object encoding, py::object appType, py::object exclusion)
{
    if (!IsPathArg(path))
        RaisePython(PyExc_TypeError, std::string("read() takes the path of a data file (str or os.PathLike), got ") +
                                         Py_TYPE(path.ptr())->tp_name);
    const std::string strPath = ReadablePath(path, EPathKind::eData);
    const CInputOptions input = InputFromPython(CInputArgs{format, delimiter, fold, encoding, bStrict});
    const CSchema schema = DataFileSchema(schemaArg, strPath, input, appType, exclusion, "read()");
    CLoadedRecords records;
    ReadDataFile(schema, strPath, input, records);
    py::list rows = RowsOf(schema, records);
    return py::make_tuple(SchemaToPython(schema), rows);
}

} // namespace

void BindRead(py::module_& module)
{
    module.def("read", &Read, py::arg("path"), py::arg("schema") = py::none(), py::kw_only(),
               py::arg("input_format") = py::none(), py::arg("delimiter") = py::none(), py::arg("strict") = false,
               py::arg("fold") = py::none(), py::arg("encoding") = py::none(),
               py::arg("application_type") = py::none(), py::arg("exclusion") = py::none(),
               R"(Reads a data file as ktran reads it: CSV, vCard or iCalendar.

Returns (schema, rows), which pair(), diff() and Database.add_many take as
they are. schema is the schema's JSON form as a dict, with every key given;
rows are one dict per record, in file order: {"_id": id, "_status": status,
field id: value, ...}, with the id the file gives or the record's number
("1", "2", ...), and each value the cell text as written, or None for an
empty cell (a string field's quoted "" is the empty text).

path              a str or os.PathLike: a file, a directory of .vcf or .ics
                  files (read in name order), or "-" for standard input
schema            as for Database; None takes the built-in schema of vCard
                  or iCalendar data, while CSV needs one
input_format      "csv", "vcard" or "ical"; None goes by the extension
                  (.csv and .tsv, .vcf and .vcard, .ics and .ical), else by
                  the first line
delimiter         the CSV delimiter, one character or "tab"; None takes a
                  "sep=" first line's, else detects it from the header
strict            refuses what is otherwise left out with a warning on
                  stderr: CSV columns the schema does not know, a cell past
                  the last column, a card or event that cannot be read
fold              "unicode" (NFKC and case folding) or "accents" (also
                  drops accents) folds string values, and the rows then hold
                  the folded text, as the database compares it; None or
                  "none" keeps them as written
encoding          the iconv name of the text's encoding ("windows-1252");
                  None reads UTF-8, or UTF-16 by its byte order mark
application_type  override the schema's
exclusion

FileNotFoundError when there is no such file, another OSError when it
cannot be read, ValueError with the file, line and column of what it gets
wrong. The file is read with the interpreter lock released.

    schema, rows = ktrandb.read("contacts.vcf")
    ktrandb.pair(rows, ktrandb.read("phone.vcf", schema)[1], schema))");
}
