// Data files from Python: paths as read(), pair() and diff() take them, the
// reading options of ktran, the schema of a file given none, and a file as
// the records of one side of a pairing.
#ifndef KTRANDB_PY_DATAFILES_H
#define KTRANDB_PY_DATAFILES_H

#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "recordfiles/Input.h"
#include "recordfiles/Load.h"
#include "recordfiles/Schema.h"

// Whether obj names a file: a str or an os.PathLike.
bool IsPathArg(pybind11::handle obj);

// What a path names: a schema file, or data, which may also be a directory
// of address books or calendars, or "-" for standard input, as for ktran.
enum class EPathKind { eSchemaFile, eData };

// The path of a str or os.PathLike as the file system spells it (its
// os.fsencode bytes), checked to be something of the kind this process can
// read: raises FileNotFoundError when there is nothing there, and the
// OSError of the reason (PermissionError, IsADirectoryError, ...) when it
// cannot be read.
std::string ReadablePath(pybind11::handle obj, EPathKind eKind);

// The options of a data file, as ktran's --input-format ("csv", "vcard",
// "ical"; None: by the extension, else the first line), --delimiter (one
// character, or "tab"; None: from the file), --strict, --fold ("none",
// "unicode", "accents"; None: none) and --encoding (an iconv name; None:
// UTF-8, or UTF-16 by its byte order mark). TypeError or ValueError for
// anything else.
struct CInputArgs {
    pybind11::handle format, delimiter, fold, encoding;
    bool bStrict = false;
};
CInputOptions InputFromPython(const CInputArgs& args);

// The schema a data file is read with: the given one, as SchemaFromPython
// takes it, or for None the built-in one of the file's format; a CSV file
// has none, and without a schema raises TypeError naming pszArg. appType
// and exclusion, unless None, override it.
CSchema DataFileSchema(pybind11::handle schema, const std::string& strPath, const CInputOptions& input,
                       pybind11::handle appType, pybind11::handle exclusion, const char* pszArg);

// A data file as the records of one side of a pairing, read as ktran reads
// it. A problem of the file is thrown as a CFileProblem; a refusal of the
// pairing loop for a record handed over as a CRefusal ("pairing a record"),
// as CRowSource reports one. Keeps everything it is given by reference.
class CPathSource : public CRecordSource {
public:
    CPathSource(const CSchema& schema, const std::string& strPath, const CInputOptions& input, CProgress& progress,
                CLoadedRecords* pValues)
        : m_file(schema, strPath, input, progress, pValues)
    {
    }

    void Load(CDatabase& db, const CRecordHandler* pOnRecord) override;
    // The same, with each record's identity (for dedupe by identity).
    void LoadIdentified(CDatabase& db, std::vector<std::string>& identities) override;

private:
    CFileSource m_file;
};

// Text of a data file (an id, a value) as a str; bytes that are no UTF-8
// come back as surrogates, as os.fsdecode gives them.
pybind11::object FileText(const std::string& strText);

// Reads the whole file into records, each with its values as written,
// releasing the interpreter lock meanwhile; throws CFileProblem for what
// the file gets wrong. With pIdentities, it also receives each record's
// identity, in the records' order, as pairing by identity takes it
// (CLoadOptions::pIdentities: empty for a record without one).
void ReadDataFile(const CSchema& schema, const std::string& strPath, const CInputOptions& input,
                  CLoadedRecords& records, std::vector<std::string>* pIdentities = nullptr);

#endif
