// What read() keeps of a data file so that write() can put it back: the
// file's text (recordfiles/RecordText.h), each record as read() gave it,
// and the rows themselves, of a dict type of their own (ktrandb.Row) that
// remembers the file they come from.
#ifndef KTRANDB_PY_READFILES_H
#define KTRANDB_PY_READFILES_H

#include <memory>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "recordfiles/Input.h"
#include "recordfiles/Load.h"
#include "recordfiles/RecordText.h"
#include "recordfiles/Schema.h"

// One file as read(): shared by its rows, which hold it; holds Python
// objects, so it is used with the interpreter lock held.
struct CReadFile {
    std::string strPath;               // as read() was given it
    CRecordText text;
    // Per record, in file order: a tuple of its id, its status, then its
    // values in schema order, the very objects its row was given.
    pybind11::list originals;
    std::vector<pybind11::str> keys;   // "_id", "_status", the field ids
    pybind11::object identityKey;      // "_identity" when the rows have it, else None
    pybind11::dict places;             // id -> place, made by the first write()
};

// Loads the file as ReadDataFile does, its text kept too.
void ReadKeptFile(const CSchema& schema, const std::string& strPath, const CInputOptions& input,
                  CLoadedRecords& records, std::vector<std::string>* pIdentities, CRecordText& text);

// The file as the Python object its rows hold.
pybind11::object FileObject(const std::shared_ptr<CReadFile>& pFile);

// A new, empty row of the file (a ktrandb.Row holding file, which
// FileObject gave).
pybind11::dict NewFileRow(pybind11::handle file);

// The file a row came from, or null for any other object.
std::shared_ptr<CReadFile> FileOfRow(pybind11::handle row);

// The rows as the list read() gives (a ktrandb.Rows holding file), and
// the file such a list holds, or null for any other object: a file without
// records has no row to name it.
pybind11::list FileRows(const pybind11::list& rows, pybind11::handle file);
std::shared_ptr<CReadFile> FileOfRows(pybind11::handle rows);

// ktrandb.Row, and the type of the files its rows hold.
void BindReadFiles(pybind11::module_& module);

#endif
