// ktrandb.read: a data file, as ktran reads it, as the schema and rows that
// pair() and diff() take.
#include <string>
#include <vector>

#include "Bindings.h"
#include "DataFiles.h"
#include "Errors.h"
#include "ReadFiles.h"
#include "SchemaArg.h"

namespace py = pybind11;

namespace {

// The values of a row as read() gave it, in the order of CReadFile::keys.
// The row holds only strings, numbers and None: it and the tuple are left
// out of the cycle collector's walks, as the interpreter leaves out such
// plain dicts and tuples itself (the row is walked again once it is given
// a container); a file's worth of rows would otherwise make every
// collection walk them all.
py::tuple OriginalOf(const py::dict& row, const CReadFile& file)
{
    const size_t nIdentity = file.identityKey.is_none() ? 0 : 1;
    PyObject* pOriginal = PyTuple_New(static_cast<Py_ssize_t>(file.keys.size() + nIdentity));
    if (pOriginal == nullptr)
        throw py::error_already_set();
    py::tuple original = py::reinterpret_steal<py::tuple>(pOriginal);
    for (size_t i = 0; i < file.keys.size() + nIdentity; ++i) {
        PyObject* pValue = PyDict_GetItem(row.ptr(), i < file.keys.size() ? file.keys[i].ptr() : file.identityKey.ptr());
        Py_INCREF(pValue);
        PyTuple_SET_ITEM(pOriginal, static_cast<Py_ssize_t>(i), pValue);
    }
    PyObject_GC_UnTrack(pOriginal);
    PyObject_GC_UnTrack(row.ptr());
    return original;
}

// Keeps the cycle collector from running while a file's rows are made:
// they make no cycles, and each collection would walk all made so far.
class CCollectorPaused {
public:
    CCollectorPaused() : m_bWasOn(PyGC_Disable() != 0) {}
    ~CCollectorPaused()
    {
        if (m_bWasOn)
            PyGC_Enable();
    }
    CCollectorPaused(const CCollectorPaused&) = delete;
    CCollectorPaused& operator=(const CCollectorPaused&) = delete;

private:
    bool m_bWasOn;
};

// With pFile, the rows are ktrandb.Rows of that file, which also keeps
// each row's values as given, for write().
py::list RowsOf(const CSchema& schema, CLoadedRecords& records, const std::vector<std::string>* pIdentities,
                const std::shared_ptr<CReadFile>& pFile = nullptr)
{
    // One key object per column, shared by every row, so that giving the
    // rows back finds each field by identity.
    const py::str idKey("_id"), statusKey("_status"), identityKey("_identity");
    std::vector<py::str> keys;
    keys.reserve(schema.fields.size());
    for (const CFieldDef& field : schema.fields)
        keys.emplace_back(field.strId);
    py::list rows(records.size());
    const CCollectorPaused paused;
    const py::object file = pFile != nullptr ? FileObject(pFile) : py::object();
    if (pFile != nullptr) {
        pFile->keys = {idKey, statusKey};
        pFile->keys.insert(pFile->keys.end(), keys.begin(), keys.end());
        pFile->identityKey = pIdentities != nullptr ? py::object(identityKey) : py::object(py::none());
    }
    for (size_t i = 0; i < records.size(); ++i) {
        CLoadedRecord& record = records[i];
        py::dict row = pFile != nullptr ? NewFileRow(file) : py::dict();
        row[idKey] = FileText(record.strId);
        row[statusKey] = py::int_(record.nStatus);
        if (pIdentities != nullptr) {
            const std::string& strIdentity = i < pIdentities->size() ? (*pIdentities)[i] : std::string();
            row[identityKey] = strIdentity.empty() ? py::object(py::none()) : FileText(strIdentity);
        }
        for (size_t nField = 0; nField < keys.size(); ++nField) {
            const CLoadedValue& value = record.values[nField];
            row[keys[nField]] = value.bPresent ? FileText(value.Stored()) : py::none();
        }
        if (pFile != nullptr)
            pFile->originals.append(OriginalOf(row, *pFile));
        rows[i] = row;
        // The file's text is let go as its row is made.
        std::vector<CLoadedValue>().swap(record.values);
    }
    return rows;
}

py::tuple Read(py::object path, py::object schemaArg, py::object format, py::object delimiter, bool bStrict,
               py::object fold, py::object encoding, py::object appType, py::object exclusion, bool bIdentity,
               bool bWritable)
{
    if (!IsPathArg(path))
        RaisePython(PyExc_TypeError, std::string("read() takes the path of a data file (str or os.PathLike), got ") +
                                         Py_TYPE(path.ptr())->tp_name);
    const std::string strPath = ReadablePath(path, EPathKind::eData);
    const CInputOptions input = InputFromPython(CInputArgs{format, delimiter, fold, encoding, bStrict});
    const CSchema schema = DataFileSchema(schemaArg, strPath, input, appType, exclusion, "read()");
    CLoadedRecords records;
    std::vector<std::string> identities;
    std::shared_ptr<CReadFile> pFile;
    if (bWritable) {
        pFile = std::make_shared<CReadFile>();
        pFile->strPath = py::str(path).cast<std::string>();
        ReadKeptFile(schema, strPath, input, records, bIdentity ? &identities : nullptr, pFile->text);
    } else {
        ReadDataFile(schema, strPath, input, records, bIdentity ? &identities : nullptr);
    }
    py::list rows = RowsOf(schema, records, bIdentity ? &identities : nullptr, pFile);
    if (pFile != nullptr)
        rows = FileRows(rows, FileObject(pFile));
    return py::make_tuple(SchemaToPython(schema), rows);
}

} // namespace

void BindRead(py::module_& module)
{
    module.def("read", &Read, py::arg("path"), py::arg("schema") = py::none(), py::kw_only(),
               py::arg("input_format") = py::none(), py::arg("delimiter") = py::none(), py::arg("strict") = false,
               py::arg("fold") = py::none(), py::arg("encoding") = py::none(),
               py::arg("application_type") = py::none(), py::arg("exclusion") = py::none(),
               py::arg("identity") = false, py::arg("writable") = true,
               R"(Reads a data file as ktran reads it: CSV, vCard or iCalendar.

Returns (schema, rows), which pair(), diff() and Database.add_many take as
they are. schema is the schema's JSON form as a dict, with every key given;
rows are one dict per record, in file order: {"_id": id, "_status": status,
field id: value, ...}, with the id the file gives or the record's number
("1", "2", ...), and each value the cell text as written, or None for an
empty cell (a string field's quoted "" is the empty text). Each row is a
ktrandb.Row, a dict that remembers its file, and the list a ktrandb.Rows,
so that write() can write the file back with the records kept.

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
identity          True also gives each row "_identity": what pairing by
                  identity pairs it by (`ktran pair --by-id`): a card's or
                  event's UID, or the digest of its content, a CSV row's
                  _id cell; None for a record without one (a CSV row
                  without an _id cell, a later card with the same UID);
                  pair() and diff() do not take that key, so drop it
                  before giving the rows back
writable          False gives plain dicts and keeps nothing of the file
                  for write(), which then cannot write it back

FileNotFoundError when there is no such file, another OSError when it
cannot be read, ValueError with the file, line and column of what it gets
wrong. The file is read with the interpreter lock released.

    schema, rows = ktrandb.read("contacts.vcf")
    ktrandb.pair(rows, ktrandb.read("phone.vcf", schema)[1], schema))");
}
