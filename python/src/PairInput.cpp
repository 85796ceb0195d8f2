/*
 * Turns one argument of a pairing into a record source, whichever of its two forms it has. The
 * constructor only sorts the argument and checks it; Prepare then reads the rows or wraps the
 * path, and Source and Loaded give results only after that. PairingSchema needs just the
 * constructed inputs, so the schema can be settled before Prepare asks for it.
 */
#include "PairInput.h"

#include "DataFiles.h"
#include "Errors.h"
#include "SchemaArg.h"

namespace py = pybind11;

CPairInput::CPairInput(py::handle arg, const char* pszList) : m_pszList(pszList), m_bFile(IsPathArg(arg))
{
    if (m_bFile) {
        m_strPath = ReadablePath(arg, EPathKind::eData);
        return;
    }
    if (!py::isinstance<py::iterable>(arg))
        RaisePython(PyExc_TypeError, std::string(pszList) + " takes rows (an iterable of dicts or tuples) or the "
                                                            "path of a data file, got " + Py_TYPE(arg.ptr())->tp_name);
    m_rowsArg = py::reinterpret_borrow<py::object>(arg);
}

void CPairInput::Prepare(const CSchema& schema, CFieldIndex& index, const CInputOptions& input, bool bKeepValues)
{
    if (m_bFile) {
        m_pSource = std::make_unique<CPathSource>(schema, m_strPath, input, m_progress,
                                                  bKeepValues ? &m_fileValues : nullptr);
        return;
    }
    m_rows = ReadRows(py::reinterpret_borrow<py::iterable>(m_rowsArg), schema, index, m_pszList, bKeepValues);
    m_rowsArg = py::object();
    // The source refers to m_rows rather than copying it, so m_rows must be filled first and left
    // in place.
    m_pSource = std::make_unique<CRowSource>(schema, m_rows);
}

py::object CPairInput::Id(size_t nIndex, const std::string* pstrRecordId) const
{
    if (!m_bFile)
        return m_rows.Id(nIndex);
    return FileText(pstrRecordId != nullptr ? *pstrRecordId : m_fileValues[nIndex].strId);
}

CSchema PairingSchema(py::handle schema, const CPairInput& a, const CPairInput& b, const CInputOptions& input,
                      py::handle appType, py::handle exclusion)
{
    const CPairInput* pFile = a.IsFile() ? &a : b.IsFile() ? &b : nullptr;
    if (pFile == nullptr)
        return SchemaFromPython(schema, appType, exclusion);
    return DataFileSchema(schema, pFile->Path(), input, appType, exclusion, pFile->Name());
}
