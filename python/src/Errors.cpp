/*
 * Turns C++ failures into Python exceptions. A failing database call ends in a CRefusal, which
 * copies the thread's last-error code and captured log text the moment it is built, so later calls
 * cannot change them. When the exception reaches pybind11, TranslateFailure chooses the Python
 * class and RaiseRefusal builds the instance. The classes come from Python source run inside the
 * module's own namespace, so RegisterErrors has to run before a refusal can be translated.
 */
#include "Errors.h"

#include <pybind11/eval.h>

#include "recordfiles/Error.h"
#include "ModuleLog.h"
#include "afxexcept.h"
#include "kvUtil.h"

namespace py = pybind11;

namespace {

struct CErrorName {
    unsigned nCode;
    const char* pszName;
};

// One row gives both a module constant and an ERROR_NAMES entry. A code without a row still
// raises, but its text then says 'error' in place of a name.
constexpr CErrorName g_aErrorNames[] = {
    {KERR_UNKNOWN, "KERR_UNKNOWN"},
    {KERR_NOT_SUPPORTED, "KERR_NOT_SUPPORTED"},
    {KERR_BAD_POINTER, "KERR_BAD_POINTER"},
    {KERR_LOW_MEMORY, "KERR_LOW_MEMORY"},
    {KERR_BAD_RECORD_ID, "KERR_BAD_RECORD_ID"},
    {KERR_FIELD_NOT_FOUND, "KERR_FIELD_NOT_FOUND"},
    {KERR_DB_CORRUPT, "KERR_DB_CORRUPT"},
    {KERR_TYPE_MISMATCH, "KERR_TYPE_MISMATCH"},
    {KERR_ADD_FAILED, "KERR_ADD_FAILED"},
    {KERR_DB_NOT_EMPTY, "KERR_DB_NOT_EMPTY"},
    {KERR_DB_EMPTY, "KERR_DB_EMPTY"},
    {KERR_DB_NOT_OPEN, "KERR_DB_NOT_OPEN"},
    {KERR_BAD_POSITION, "KERR_BAD_POSITION"},
    {KERR_RECORD_NOT_FOUND, "KERR_RECORD_NOT_FOUND"},
    {KERR_FIELD_EXISTS, "KERR_FIELD_EXISTS"},
    {KERR_BAD_RECURRING, "KERR_BAD_RECURRING"},
};

// Defined in Python so that they behave like any Python exception class
// (pickling, subclassing, KeyError's lookups).
constexpr const char* g_pszExceptionClasses = R"(
class KtranError(Exception):
    """The database refused an operation.

    KtranError(code, message, operation='')

    code       the last-error code the database set: one of the KERR_*
               constants of this module (ERROR_NAMES gives their names)
    message    the message the database logged for the failure, or ''
               where it logs none
    operation  what was asked of the database, as the binding names it
    """

    def __init__(self, code, message, operation=''):
        super().__init__(code, message)
        self.code = code
        self.message = message
        self.operation = operation

    def __str__(self):
        parts = [text for text in (self.operation, self.message) if text]
        return '%s (%s, 0x%04X)' % (': '.join(parts) or 'refused', ERROR_NAMES.get(self.code, 'error'), self.code)


class NotFoundError(KtranError, KeyError):
    """A field id or record id the database does not know.

    A KtranError (code KERR_FIELD_NOT_FOUND or KERR_RECORD_NOT_FOUND) that is
    also a KeyError, so that mapping-style code can catch it as one.
    """
)";

// Owned for the life of the process: the classes must outlive every
// exception raised, and the interpreter's shutdown order is not ours.
PyObject* g_pKtranError = nullptr;
PyObject* g_pNotFoundError = nullptr;

void RaiseRefusal(const CRefusal& refusal)
{
    const bool bNotFound = refusal.Code() == KERR_FIELD_NOT_FOUND || refusal.Code() == KERR_RECORD_NOT_FOUND;
    py::handle type = bNotFound ? g_pNotFoundError : g_pKtranError;
    // Calling the class runs its __init__, so the instance has code, message and operation set
    // before it becomes the pending error.
    py::object error = type(refusal.Code(), refusal.Message(), refusal.Operation());
    PyErr_SetObject(type.ptr(), error.ptr());
}

void TranslateFailure(std::exception_ptr pFailure)
{
    // Rethrowing is how the stored exception's type is found. A type with no handler here leaves
    // the function again, and pybind11 offers it to the translators registered earlier. CRefusal
    // and CFileProblem are both runtime_errors, which pybind11's own translator would turn into a
    // plain RuntimeError.
    try {
        if (pFailure)
            std::rethrow_exception(pFailure);
    } catch (const CRefusal& refusal) {
        RaiseRefusal(refusal);
    } catch (const CFileProblem& problem) {
        PyErr_SetString(PyExc_ValueError, problem.what());
    } catch (const CKtranError& error) {
        // The tool's messages: a schema or a cell that does not read.
        PyErr_SetString(PyExc_ValueError, error.what());
    } catch (CException* pException) {
        // The class library raises its exceptions as pointers.
        pException->Delete();
        PyErr_SetString(PyExc_MemoryError, "the database ran out of memory");
    }
}

std::string Described(const char* pszWhat, const char* pszSubject)
{
    // "reading field" with subject "id" gives "reading field 'id'".
    std::string strText = pszWhat != nullptr ? pszWhat : "";
    if (pszSubject != nullptr)
        strText += std::string(" '") + pszSubject + "'";
    return strText;
}

} // namespace

// Reads the code as it stands now, so no other database call may come between the failing one and
// this.
CRefusal::CRefusal(const std::string& strOperation) : CRefusal(GetLastKestError(), strOperation)
{
}

CRefusal::CRefusal(unsigned nCode, const std::string& strOperation)
    : std::runtime_error(strOperation), m_nCode(nCode), m_strMessage(CapturedMessages()),
      m_strOperation(strOperation)
{
}

// Copies code and message from the inner refusal and not from the thread, whose state may have
// moved on.
CRefusal::CRefusal(const CRefusal& inner, const std::string& strPrefix)
    : std::runtime_error(strPrefix + inner.m_strOperation), m_nCode(inner.m_nCode), m_strMessage(inner.m_strMessage),
      m_strOperation(strPrefix + inner.m_strOperation)
{
}

void CheckCall(KRETURNCODE eResult, const char* pszWhat, const char* pszSubject)
{
    // KRC_NODATA throws too; a caller for whom it is an ordinary answer must test for it first.
    if (eResult != KRC_OK)
        ThrowRefusal(pszWhat, pszSubject);
}

void ThrowRefusal(const char* pszWhat, const char* pszSubject)
{
    throw CRefusal(Described(pszWhat, pszSubject));
}

void ThrowNotFound(unsigned nCode, const std::string& strOperation)
{
    // No database call failed here, so text left by an earlier one is cleared; otherwise CRefusal
    // would pick it up as its message.
    BeginModuleCall();
    throw CRefusal(nCode, strOperation);
}

void RaisePython(PyObject* pType, const std::string& strText)
{
    // error_already_set takes over the pending Python error when constructed, so the error must be
    // set first.
    PyErr_SetString(pType, strText.c_str());
    throw py::error_already_set();
}

void RegisterErrors(py::module_& module)
{
    py::dict names;
    for (const CErrorName& entry : g_aErrorNames) {
        module.attr(entry.pszName) = entry.nCode;
        names[py::int_(entry.nCode)] = entry.pszName;
    }
    module.attr("ERROR_NAMES") = names;

    // This is the module's live dictionary, not a copy: the classes defined in it become module
    // attributes, and their __str__ finds ERROR_NAMES there as a global.
    py::dict scope = module.attr("__dict__");
    scope["__name__"] = module.attr("__name__");
    py::exec(g_pszExceptionClasses, scope);
    g_pKtranError = scope["KtranError"].ptr();
    g_pNotFoundError = scope["NotFoundError"].ptr();
    // The pointers above are borrowed from the dictionary; these references keep the classes alive
    // even if Python code deletes the names.
    Py_INCREF(g_pKtranError);
    Py_INCREF(g_pNotFoundError);
    py::register_exception_translator(&TranslateFailure);
}
