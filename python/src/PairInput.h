// One of the two inputs of pair() and diff(): rows Python holds, read while
// the interpreter lock is held, or a data file, which the library reads
// while it is released. Either becomes the records of one side of the
// pairing.
#ifndef KTRANDB_PY_PAIRINPUT_H
#define KTRANDB_PY_PAIRINPUT_H

#include <memory>
#include <string>

#include <pybind11/pybind11.h>

#include "recordfiles/Input.h"
#include "recordfiles/Load.h"
#include "recordfiles/Schema.h"
#include "RowList.h"

class CPairInput {
public:
    // arg: a path (str or os.PathLike), checked to be readable at once, or
    // an iterable of rows; pszList (a static text, "a_rows") names it.
    CPairInput(pybind11::handle arg, const char* pszList);
    CPairInput(const CPairInput&) = delete;
    CPairInput& operator=(const CPairInput&) = delete;

    bool IsFile() const { return m_bFile; }
    const std::string& Path() const { return m_strPath; }
    const char* Name() const { return m_pszList; }

    // Reads the rows of an iterable, and makes the source. With bKeepValues
    // the values as written are kept (Loaded()). Everything given is kept
    // by reference and must outlive the input.
    void Prepare(const CSchema& schema, CFieldIndex& index, const CInputOptions& input, bool bKeepValues);
    CRecordSource& Source() { return *m_pSource; }
    const CLoadedRecords& Loaded() const { return m_bFile ? m_fileValues : m_rows.loaded; }

    // What the answer names the nIndex-th record by: a row's _id, or its
    // number from 1; for a file, the record's id (strRecordId, or, when the
    // values were kept and no id is given, the one they carry).
    pybind11::object Id(size_t nIndex, const std::string* pstrRecordId = nullptr) const;

private:
    const char* m_pszList;
    bool m_bFile;
    pybind11::object m_rowsArg;   // the iterable, until read
    std::string m_strPath;
    CRowList m_rows;
    CLoadedRecords m_fileValues;
    CProgress m_progress{false};
    std::unique_ptr<CRecordSource> m_pSource;
};

// The schema of a pairing: the given one, or with schema None the built-in
// one of the first file's format (a_rows' before b_rows').
CSchema PairingSchema(pybind11::handle schema, const CPairInput& a, const CPairInput& b, const CInputOptions& input,
                      pybind11::handle appType, pybind11::handle exclusion);

#endif
