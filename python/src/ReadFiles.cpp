/*
 * Reads a data file with its text kept, and builds the Python rows that remember it. BindReadFiles
 * must run first: it creates the Row and Rows classes from Python source and stores them, with the
 * slot's name and descriptor, in globals. NewFileRow and FileRows put the file object into the
 * slot; FileOfRow and FileOfRows take it out again through FileIn. ReadKeptFile stands apart from
 * these, as it loads without the interpreter lock.
 */
#include "ReadFiles.h"

#include <pybind11/eval.h>

#include "Errors.h"

namespace py = pybind11;

namespace {

// ktrandb.Row and ktrandb.Rows, made by BindReadFiles; they live as long
// as the module.
PyObject* g_pRowType = nullptr;
PyObject* g_pRowsType = nullptr;
PyObject* g_pFileSlot = nullptr;   // "_file", interned
PyObject* g_pRowFileSlot = nullptr;   // Row's descriptor of it

const char* const g_pszRowClass = R"(
class Row(dict):
    """A record as read() read it: a dict of its "_id", "_status" and
    values, that also remembers the file it comes from, so that write() can
    write that file back. Everything a dict does it does; a copy, a pickle
    or dict(row) is a plain dict, which write() does not take."""

    __slots__ = ("_file",)

    def __reduce__(self):
        return (dict, (dict(self),))


class Rows(list):
    """The rows read() read of a file (ktrandb.Row), as a list that also
    remembers the file, so that write() can write it back even when it has
    no records. A slice, a copy or a pickle is a plain list, whose rows
    still name their file."""

    __slots__ = ("_file",)

    def __reduce__(self):
        return (list, (list(self),))
)";

// The file an object of the type holds in its slot, or null.
std::shared_ptr<CReadFile> FileIn(py::handle object, PyObject* pType)
{
    if (pType == nullptr || !PyObject_TypeCheck(object.ptr(), reinterpret_cast<PyTypeObject*>(pType)))
        return nullptr;
    PyObject* pFile = PyObject_GetAttr(object.ptr(), g_pFileSlot);
    // A slot that was never filled raises AttributeError, as for a Row() made by the caller. The
    // error is cleared, since here it only means that there is no file.
    if (pFile == nullptr) {
        PyErr_Clear();
        return nullptr;
    }
    const py::object file = py::reinterpret_steal<py::object>(pFile);
    return py::isinstance<CReadFile>(file) ? file.cast<std::shared_ptr<CReadFile>>() : nullptr;
}

} // namespace

void ReadKeptFile(const CSchema& schema, const std::string& strPath, const CInputOptions& input,
                  CLoadedRecords& records, std::vector<std::string>* pIdentities, CRecordText& text)
{
    // The lock is given up for the whole load and taken back when the function is left, also by an
    // exception. pDb is declared later, so it is destroyed while the lock is still released.
    py::gil_scoped_release unlocked;
    const std::unique_ptr<CDatabase> pDb = WithToolRefusals([&] { return std::make_unique<CDatabase>(schema); });
    CProgress progress(false);
    CLoadOptions load;
    load.pValues = &records;
    load.pIdentities = pIdentities;
    load.pText = &text;
    try {
        LoadRecords(*pDb, schema, strPath, progress, input, load);
    } catch (const CKtranError& error) {
        throw CFileProblem(error.what());
    }
}

py::object FileObject(const std::shared_ptr<CReadFile>& pFile) { return py::cast(pFile); }

py::dict NewFileRow(py::handle file)
{
    // An empty dict of the type, as calling the type without arguments
    // makes it, its slot set through the descriptor: a file of rows makes
    // many.
    PyTypeObject* pType = reinterpret_cast<PyTypeObject*>(g_pRowType);
    const py::tuple noArguments;
    // tp_new is called directly, so no __init__ runs. The new reference is owned here until the
    // steal below, hence its release on failure; Py_XDECREF accepts the null of a failed tp_new.
    PyObject* pRow = pType->tp_new(pType, noArguments.ptr(), nullptr);
    if (pRow == nullptr || Py_TYPE(g_pRowFileSlot)->tp_descr_set(g_pRowFileSlot, pRow, file.ptr()) != 0) {
        Py_XDECREF(pRow);
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::dict>(pRow);
}

std::shared_ptr<CReadFile> FileOfRow(py::handle row) { return FileIn(row, g_pRowType); }

py::list FileRows(const py::list& rows, py::handle file)
{
    // Calling the type copies the list, so the result is a new list holding the same row objects.
    PyObject* pRows = PyObject_CallOneArg(g_pRowsType, rows.ptr());
    if (pRows == nullptr || PyObject_SetAttr(pRows, g_pFileSlot, file.ptr()) != 0) {
        Py_XDECREF(pRows);
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::list>(pRows);
}

std::shared_ptr<CReadFile> FileOfRows(py::handle rows) { return FileIn(rows, g_pRowsType); }

void BindReadFiles(py::module_& module)
{
    py::class_<CReadFile, std::shared_ptr<CReadFile>>(module, "_ReadFile")
        .def("__repr__", [](const CReadFile& file) { return "<ktrandb._ReadFile '" + file.strPath + "'>"; });
    py::dict scope;
    scope["__name__"] = module.attr("__name__");
    py::exec(g_pszRowClass, scope);
    py::object rowType = scope["Row"];
    rowType.attr("__module__") = module.attr("__name__");
    module.attr("Row") = rowType;
    g_pRowFileSlot = rowType.attr("__dict__")["_file"].ptr();
    // The global needs a reference of its own, as the one from the lookup ended with that
    // statement.
    Py_INCREF(g_pRowFileSlot);
    // release() hands the reference over without dropping it, which keeps the type alive after the
    // local object is gone.
    g_pRowType = rowType.release().ptr();
    py::object rowsType = scope["Rows"];
    rowsType.attr("__module__") = module.attr("__name__");
    module.attr("Rows") = rowsType;
    g_pRowsType = rowsType.release().ptr();
    g_pFileSlot = PyUnicode_InternFromString("_file");
}
