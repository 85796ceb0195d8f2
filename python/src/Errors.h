// How the database's refusals reach Python: a C++ CRefusal, thrown where a
// call returns KRC_ERROR (with or without the interpreter lock), becomes a
// ktrandb.KtranError carrying the last-error code and the logged message.
#ifndef KTRANDB_PY_ERRORS_H
#define KTRANDB_PY_ERRORS_H

#include <stdexcept>
#include <string>

#include <pybind11/pybind11.h>

#include "KTypes.h"
#include "recordfiles/Error.h"
#include "ModuleLog.h"

class CRefusal : public std::runtime_error {
public:
    // The code and messages are this thread's, as the failing call left them.
    explicit CRefusal(const std::string& strOperation);
    CRefusal(unsigned nCode, const std::string& strOperation);
    // The same refusal, its operation preceded by strPrefix ("a_rows, row 3: ").
    CRefusal(const CRefusal& inner, const std::string& strPrefix);

    unsigned Code() const { return m_nCode; }
    const std::string& Message() const { return m_strMessage; }
    const std::string& Operation() const { return m_strOperation; }

private:
    unsigned m_nCode;
    std::string m_strMessage;
    std::string m_strOperation;
};

// A data file that does not read as its format and the schema say, with
// the reader's message ("a.csv:3:2: ..."); raised as ValueError. Pairing
// turns the file's CKtranErrors into these, so that they stay apart from
// the refusals of the database.
class CFileProblem : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws a CRefusal for "what 'subject'" (the subject is left out when
// null) unless the result is KRC_OK. Strings are built only on failure.
void CheckCall(KRETURNCODE eResult, const char* pszWhat, const char* pszSubject = nullptr);
[[noreturn]] void ThrowRefusal(const char* pszWhat, const char* pszSubject = nullptr);

// A field or record id the database does not know, reported with the code
// the database itself sets for it.
[[noreturn]] void ThrowNotFound(unsigned nCode, const std::string& strOperation);

// Starts a module call, runs build() and returns its result; the tool's
// database class reports a refusal as a CKtranError, which becomes a
// CRefusal here.
template <class TBuild>
auto WithToolRefusals(TBuild build)
{
    BeginModuleCall();
    try {
        return build();
    } catch (const CKtranError& error) {
        throw CRefusal(error.what());
    }
}

// Raises a Python exception of the given type, with the text.
[[noreturn]] void RaisePython(PyObject* pType, const std::string& strText);

// KtranError, NotFoundError, the KERR_* constants and the translation of
// C++ failures into Python exceptions.
void RegisterErrors(pybind11::module_& module);

#endif
