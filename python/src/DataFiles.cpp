/*
 * Turns what a Python caller passes for a data file into the path, options and schema the C++
 * loader needs, and runs that loader. Arguments are checked while the interpreter lock is held, so
 * mistakes raise Python exceptions at once; guessing the format and reading the file happen with
 * the lock released, where problems travel as C++ exceptions. A path is checked first, then the
 * options, as choosing a schema needs both. The loaders turn the library's CKtranError into
 * CFileProblem for the file's faults and CRefusal for a record the pairing refuses.
 */
#include "DataFiles.h"

#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "Errors.h"
#include "ModuleLog.h"
#include "SchemaArg.h"

namespace py = pybind11;

namespace {

struct CFormatName {
    const char* pszName;
    EInputFormat eFormat;
};

// Names are compared exactly, so "CSV" is refused. The messages in InputFromPython spell these
// names out and have to change along with the table.
constexpr CFormatName g_aFormatNames[] = {
    {"csv", EInputFormat::eCsv}, {"vcard", EInputFormat::eVcard}, {"ical", EInputFormat::eIcal}};

struct CFoldName {
    const char* pszName;
    EFold eFold;
};

constexpr CFoldName g_aFoldNames[] = {
    {"none", EFold::eNone}, {"unicode", EFold::eUnicode}, {"accents", EFold::eAccents}};

// The text of a str option, or raises TypeError naming it.
std::string OptionText(py::handle value, const char* pszOption, const char* pszTakes)
{
    // Callers deal with None before they come here; the message mentions it only because the
    // option accepts it.
    if (!PyUnicode_Check(value.ptr()))
        RaisePython(PyExc_TypeError, std::string(pszOption) + " takes " + pszTakes + " or None, got " +
                                         Py_TYPE(value.ptr())->tp_name);
    Py_ssize_t nLength = 0;
    const char* pch = PyUnicode_AsUTF8AndSize(value.ptr(), &nLength);
    // Happens for a str with lone surrogates, which has no UTF-8 form. The pending Python error is
    // cleared so that it does not get mixed up with the one raised later.
    if (pch == nullptr) {
        PyErr_Clear();
        return std::string();   // no name, so the caller's ValueError
    }
    // Built with the length, so a NUL inside the text is kept and "csv" followed by NUL does not
    // match "csv".
    return std::string(pch, static_cast<size_t>(nLength));
}

// The errno's OSError (FileNotFoundError for ENOENT, and so on), with the
// path as the caller gave it.
[[noreturn]] void RaiseOsError(int nErrno, py::handle name)
{
    errno = nErrno;
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name.ptr());
    throw py::error_already_set();
}

} // namespace

bool IsPathArg(py::handle obj)
{
    // __fspath__ is looked up on the type, as os.fspath does, so the class pathlib.Path itself is
    // no path while an instance is. Bytes and file descriptor numbers are not accepted.
    return PyUnicode_Check(obj.ptr()) || py::hasattr(py::type::handle_of(obj), "__fspath__");
}

std::string ReadablePath(py::handle obj, EPathKind eKind)
{
    // Two forms are kept: name for the exceptions, so they show the path as the caller wrote it,
    // and the encoded bytes for the system calls.
    const py::object name = py::module_::import("os").attr("fspath")(obj);
    const std::string strPath = py::module_::import("os").attr("fsencode")(name).cast<std::string>();
    // Standard input has no entry to look at, so it returns before stat. For a schema file the
    // same text is an ordinary file name.
    if (eKind == EPathKind::eData && IsStdin(strPath))
        return strPath;
    // Only looked at, never opened: opening a named pipe would let its
    // writer start before the reader is there.
    struct stat info {};
    if (stat(strPath.c_str(), &info) != 0)
        RaiseOsError(errno, name);
    const bool bDirectory = S_ISDIR(info.st_mode);
    if (bDirectory && eKind == EPathKind::eSchemaFile)
        RaiseOsError(EISDIR, name);
    // A directory needs read permission to be listed and search permission to reach the files in
    // it.
    if (access(strPath.c_str(), bDirectory ? R_OK | X_OK : R_OK) != 0)
        RaiseOsError(errno, name);
    return strPath;
}

// An option given as None is skipped and keeps the default of CInputOptions.
CInputOptions InputFromPython(const CInputArgs& args)
{
    const py::handle format = args.format, delimiter = args.delimiter, fold = args.fold;
    CInputOptions input;
    if (!format.is_none()) {
        const std::string strFormat = OptionText(format, "input_format", "'csv', 'vcard' or 'ical'");
        bool bKnown = false;
        for (const CFormatName& entry : g_aFormatNames)
            if (strFormat == entry.pszName) {
                input.eFormat = entry.eFormat;
                bKnown = true;
            }
        if (!bKnown)
            RaisePython(PyExc_ValueError, "input_format takes 'csv', 'vcard' or 'ical', got " +
                                              py::repr(format).cast<std::string>());
    }
    if (!delimiter.is_none()) {
        const std::string strDelimiter = OptionText(delimiter, "delimiter", "one character");
        // One byte of text that can stand between cells: not the quote, a
        // line end or NUL (which asks for detection).
        const bool bOne = strDelimiter.size() == 1 && static_cast<unsigned char>(strDelimiter[0]) < 0x80 &&
                          strDelimiter[0] != '"' && strDelimiter[0] != '\n' && strDelimiter[0] != '\r' &&
                          strDelimiter[0] != '\0';
        // The word is tested first, as its three letters would fail bOne; a real tab character
        // passes bOne. ";" is accepted, while "é" is refused because it takes two bytes in UTF-8.
        if (strDelimiter == "tab")
            input.chDelimiter = '\t';
        else if (bOne)
            input.chDelimiter = strDelimiter[0];
        else
            RaisePython(PyExc_ValueError,
                        "delimiter takes one ASCII character other than a quote or a line end, or 'tab'; got " +
                            py::repr(delimiter).cast<std::string>());
    }
    input.bStrict = args.bStrict;
    if (!fold.is_none()) {
        const std::string strFold = OptionText(fold, "fold", "'none', 'unicode' or 'accents'");
        bool bKnown = false;
        for (const CFoldName& entry : g_aFoldNames)
            if (strFold == entry.pszName) {
                input.eFold = entry.eFold;
                bKnown = true;
            }
        if (!bKnown)
            RaisePython(PyExc_ValueError,
                        "fold takes 'none', 'unicode' or 'accents', got " + py::repr(fold).cast<std::string>());
    }
    if (!args.encoding.is_none()) {
        input.strEncoding = OptionText(args.encoding, "encoding", "the name of an encoding");
        if (!IsKnownEncoding(input.strEncoding))
            RaisePython(PyExc_ValueError, "unknown encoding " + py::repr(args.encoding).cast<std::string>() +
                                              " (iconv --list names the known ones)");
    }
    return input;
}

CSchema DataFileSchema(py::handle schema, const std::string& strPath, const CInputOptions& input,
                       py::handle appType, py::handle exclusion, const char* pszArg)
{
    // A given schema takes the overrides along in its conversion; a built-in one gets them from
    // ApplySchemaOverrides at the end.
    if (!schema.is_none())
        return SchemaFromPython(schema, appType, exclusion);
    // A name that does not tell the format has its first line read, which
    // may wait on a pipe: not with the lock held.
    EInputFormat eFormat = EInputFormat::eAuto;
    {
        py::gil_scoped_release unlocked;
        eFormat = FormatOf(input, strPath);
    }
    CSchema result;
    switch (eFormat) {
    case EInputFormat::eVcard: result = VcardSchema(); break;
    case EInputFormat::eIcal: result = IcalSchema(); break;
    default:
        RaisePython(PyExc_TypeError, std::string(pszArg) + ": '" + strPath + "' is read as CSV, which needs a " +
                                         "schema (`ktran schema init FILE` drafts one)");
    }
    ApplySchemaOverrides(result, appType, exclusion);
    return result;
}

void CPathSource::Load(CDatabase& db, const CRecordHandler* pOnRecord)
{
    // Matching the record and letting it go are, to Python, pairing it.
    CRecordHandler handOn;
    // Without a handler the loader has to get a null pointer, not a wrapper around nothing. The
    // wrapper refers to pOnRecord and is used only during this call.
    if (pOnRecord != nullptr)
        handOn = [pOnRecord](CKTranRec& record) {
            BeginModuleCall();
            try {
                (*pOnRecord)(record);
            } catch (const CKtranError&) {
                // Rethrown as another kind inside the handler, so that a refused pairing is not
                // reported as a problem of the file by the catch around the load.
                throw CRefusal("pairing a record");
            }
        };
    try {
        m_file.Load(db, pOnRecord != nullptr ? &handOn : nullptr);
    } catch (const CKtranError& error) {
        throw CFileProblem(error.what());
    }
}

void CPathSource::LoadIdentified(CDatabase& db, std::vector<std::string>& identities)
{
    try {
        m_file.LoadIdentified(db, identities);
    } catch (const CKtranError& error) {
        throw CFileProblem(error.what());
    }
}

py::object FileText(const std::string& strText)
{
    // A byte that is not valid UTF-8 becomes a surrogate, 0xE9 for example U+DCE9, and encoding
    // with the same error handler gives the byte back.
    PyObject* pText = PyUnicode_DecodeUTF8(strText.data(), static_cast<Py_ssize_t>(strText.size()), "surrogateescape");
    if (pText == nullptr)
        throw py::error_already_set();
    // The decoder returned a new reference, which is taken over here without counting it again.
    return py::reinterpret_steal<py::object>(pText);
}

void ReadDataFile(const CSchema& schema, const std::string& strPath, const CInputOptions& input,
                  CLoadedRecords& records, std::vector<std::string>* pIdentities)
{
    // Holds to the end of the function, also while an exception leaves it, so nothing here may
    // touch a Python object. The lock is taken again before the caller sees the result or the
    // exception.
    py::gil_scoped_release unlocked;
    // The database only takes the records in as the loader checks them;
    // what read() gives back are the values as written.
    const std::unique_ptr<CDatabase> pDb = WithToolRefusals([&] { return std::make_unique<CDatabase>(schema); });
    CProgress progress(false);
    // CPathSource translates the loader's errors itself; the branch with identities uses
    // CFileSource directly and does so in its own catch. Either way the caller gets a
    // CFileProblem, and the database is dropped on return while records and identities remain.
    if (pIdentities == nullptr) {
        CPathSource source(schema, strPath, input, progress, &records);
        source.Load(*pDb, nullptr);
        return;
    }
    CFileSource source(schema, strPath, input, progress, &records);
    try {
        source.LoadIdentified(*pDb, *pIdentities);
    } catch (const CKtranError& error) {
        throw CFileProblem(error.what());
    }
}
