// ktrandb.write: a data file written back from the rows read() read of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Bindings.h"
#include "DataFiles.h"
#include "Errors.h"
#include "ReadFiles.h"
#include "recordfiles/RecordWriter.h"

namespace py = pybind11;

namespace {

// Python picks the exception class from the global errno, so the saved code is put back first:
// ENOENT gives FileNotFoundError, EACCES PermissionError. The interpreter lock must be held.
[[noreturn]] void RaiseOsError(int nErrno, const std::string& strPath)
{
    errno = nErrno;
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, strPath.c_str());
    throw py::error_already_set();
}

// The bytes into strPath through a new file beside it, which takes its
// place only once all of it is on disk: the file is never left half
// written, and may be the very file the rows were read from.
void WriteFileAtomically(const std::string& strPath, const std::string& strBytes)
{
    const size_t nSlash = strPath.rfind('/');
    // "out.csv" gives the folder ".", "/out.csv" gives "/", and "data/out.csv" gives "data".
    const std::string strFolder = nSlash == std::string::npos ? "." : nSlash == 0 ? "/" : strPath.substr(0, nSlash);
    const std::string strName = nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
    // The new file lies in the target's own folder because rename cannot cross file systems.
    // Cutting the name to 200 bytes keeps the result at 216 at most, below the usual limit of 255.
    // mkstemp needs the six X at the end and overwrites them in place, so the string cannot be
    // const.
    std::string strTemplate = strFolder + "/." + strName.substr(0, 200) + ".ktrandb-XXXXXX";
    int nErrno = 0;
    bool bFailed = false;
    {
        // No Python call may be made in this block. A failure is therefore only noted in bFailed
        // and nErrno, and raised after the block, when the lock is held again.
        py::gil_scoped_release unlocked;
        const int nFile = mkstemp(&strTemplate[0]);
        if (nFile < 0) {
            nErrno = errno;
            bFailed = true;
        } else {
            struct stat existing {};
            mode_t nMode = 0;
            if (stat(strPath.c_str(), &existing) == 0) {
                // Replacing a file keeps its permission bits, since mkstemp creates the new one
                // readable and writable by its owner only.
                nMode = existing.st_mode & 0777;
            } else {
                // The mask can only be read by setting it, so it is put back at once. With a mask
                // of 022 a new file gets 0666 & ~022 = 0644, as an ordinary create would give.
                const mode_t nMask = umask(0);
                umask(nMask);
                nMode = 0666 & ~nMask;
            }
            bFailed = fchmod(nFile, nMode) != 0;
            // One write may take fewer bytes than asked: if 6 of 10 are taken, the next round
            // offers the 4 from offset 6. An interrupted call is repeated, and empty content skips
            // the loop.
            for (size_t nDone = 0; !bFailed && nDone < strBytes.size();) {
                const ssize_t nWritten = ::write(nFile, strBytes.data() + nDone, strBytes.size() - nDone);
                if (nWritten < 0 && errno == EINTR)
                    continue;
                // A write of zero bytes counts as a failure too; otherwise the loop would never
                // end.
                bFailed = nWritten <= 0;
                nDone += nWritten > 0 ? static_cast<size_t>(nWritten) : 0;
            }
            // The data has to reach the disk before the rename, or a crash could leave the final
            // name on an incomplete file.
            bFailed = bFailed || fsync(nFile) != 0;
            // Saved before close and unlink, which may change errno. EIO stands in when errno is
            // zero.
            nErrno = bFailed ? (errno != 0 ? errno : EIO) : 0;
            // The descriptor is closed on failure as well, but an error of close is kept only when
            // nothing failed earlier, so the first cause is the one reported.
            if (close(nFile) != 0 && !bFailed) {
                bFailed = true;
                nErrno = errno;
            }
            if (!bFailed && std::rename(strTemplate.c_str(), strPath.c_str()) != 0) {
                bFailed = true;
                nErrno = errno;
            }
            if (bFailed)
                unlink(strTemplate.c_str());
        }
    }
    if (bFailed)
        RaiseOsError(nErrno, strPath);
}

std::string Shown(py::handle id) { return py::repr(id).cast<std::string>(); }

// key is either the key whose value differs or a phrase such as "its keys"; it ends up in the
// parentheses of the message.
[[noreturn]] void RaiseChanged(const std::string& strWhere, PyObject* pId, py::handle key)
{
    RaisePython(PyExc_ValueError, strWhere + ": record " + Shown(pId) + " is not as read() read it (" +
                                      py::str(key).cast<std::string>() + "); write() writes records as they were "
                                      "read, and leaves out those not given");
}

// Which of the file's records the rows are, checked to be as read() gave
// them: fates for the writer, every record not among them left out.
std::vector<long> FatesOf(CReadFile& file, const std::vector<py::handle>& rows)
{
    // Maps each record's id, the first item of its original tuple, to its position in the file. It
    // is filled at the first write and stays with the CReadFile, so later writes from the same
    // read() reuse it.
    if (file.places.empty())
        for (size_t i = 0; i < file.originals.size(); ++i)
            file.places[py::reinterpret_borrow<py::tuple>(file.originals[i])[0]] = py::int_(i);
    // Each record starts as left out and is marked kept only by a row that passes the checks
    // below. The starting value also serves to detect a row given twice.
    std::vector<long> fates(file.originals.size(), g_nWriteLeftOut);
    const size_t nKeys = file.keys.size() + (file.identityKey.is_none() ? 0 : 1);
    for (size_t nRow = 0; nRow < rows.size(); ++nRow) {
        const py::dict row = py::reinterpret_borrow<py::dict>(rows[nRow]);
        const std::string strWhere = "rows[" + std::to_string(nRow) + "]";
        // The lookup gives null both for a missing key and for an error, so PyErr_Occurred has to
        // tell them apart. An unhashable id, such as a list, raises its TypeError in the second
        // lookup.
        PyObject* pId = PyDict_GetItemWithError(row.ptr(), file.keys[0].ptr());
        if (pId == nullptr && PyErr_Occurred())
            throw py::error_already_set();
        PyObject* pPlace = pId == nullptr ? nullptr : PyDict_GetItemWithError(file.places.ptr(), pId);
        if (pPlace == nullptr && PyErr_Occurred())
            throw py::error_already_set();
        if (pPlace == nullptr)
            RaisePython(PyExc_ValueError, strWhere + ": " + (pId == nullptr ? std::string("no \"_id\"") : "_id " + Shown(pId)) +
                                              " is no record of '" + file.strPath + "' as read() read it; write() "
                                              "writes the records read, and no others");
        const size_t nPlace = py::reinterpret_borrow<py::int_>(pPlace).cast<size_t>();
        if (fates[nPlace] != g_nWriteLeftOut)
            RaisePython(PyExc_ValueError, strWhere + ": record " + Shown(pId) + " is given twice");
        const py::tuple original = py::reinterpret_borrow<py::tuple>(file.originals[nPlace]);
        // With the count equal and every expected key found below, the row can have no extra key.
        if (static_cast<size_t>(PyDict_Size(row.ptr())) != nKeys)
            RaiseChanged(strWhere, pId, py::str("its keys"));
        // Key 0, the id, was used for the lookup. The extra last round is for the identity, which
        // the original tuple holds after the fields: with 3 keys, rounds 1 and 2 check fields and
        // round 3 the identity, if the file has one.
        for (size_t nKey = 1; nKey < file.keys.size() + 1; ++nKey) {
            const bool bIdentity = nKey == file.keys.size();
            if (bIdentity && file.identityKey.is_none())
                break;
            PyObject* pKey = bIdentity ? file.identityKey.ptr() : file.keys[nKey].ptr();
            PyObject* pValue = PyDict_GetItemWithError(row.ptr(), pKey);
            if (pValue == nullptr && PyErr_Occurred())
                throw py::error_already_set();
            PyObject* pOriginal = PyTuple_GET_ITEM(original.ptr(), static_cast<Py_ssize_t>(nKey));
            if (pValue == nullptr)
                RaiseChanged(strWhere, pId, pKey);
            // An untouched value is still the very object read() gave, so most rows need no
            // comparison.
            if (pValue == pOriginal)
                continue;
            const int nSame = PyObject_RichCompareBool(pValue, pOriginal, Py_EQ);
            if (nSame < 0)
                throw py::error_already_set();
            // The types are compared as well, because Python holds 1, 1.0 and True to be equal
            // although they are different values to write.
            if (nSame == 0 || Py_TYPE(pValue) != Py_TYPE(pOriginal))
                RaiseChanged(strWhere, pId, pKey);
        }
        fates[nPlace] = g_nWriteKept;
    }
    return fates;
}

// Works out which file the rows belong to, checks them against it, builds the whole output in
// memory and only then touches the disk, so a refused call leaves the target as it was.
py::int_ Write(py::object path, py::object rowsArg, py::object source)
{
    if (!IsPathArg(path))
        RaisePython(PyExc_TypeError, std::string("write() takes the path to write (str or os.PathLike), got ") +
                                         Py_TYPE(path.ptr())->tp_name);
    const std::string strPath = py::module_::import("os").attr("fsencode")(path).cast<std::string>();
    std::vector<py::handle> rows;
    // Asked of the argument itself, before it is turned into a list, because the rows object of
    // read() can name its file even when it holds no rows.
    std::shared_ptr<CReadFile> pFile = FileOfRows(rowsArg);
    // Holds the references that keep the rows alive; the handles collected in rows own none. It
    // also lets an iterator be gone through just once.
    const py::list rowList = py::list(rowsArg);
    for (size_t i = 0; i < rowList.size(); ++i) {
        const std::shared_ptr<CReadFile> pRowFile = FileOfRow(rowList[i]);
        if (pRowFile == nullptr)
            RaisePython(PyExc_TypeError, "rows[" + std::to_string(i) + "]: write() takes the rows read() gave "
                                         "(ktrandb.Row), got " + Py_TYPE(rowList[i].ptr())->tp_name);
        if (pFile != nullptr && pRowFile != pFile)
            RaisePython(PyExc_ValueError, "rows[" + std::to_string(i) + "] comes from '" + pRowFile->strPath +
                                              "', those before it from '" + pFile->strPath + "': write() writes one file");
        pFile = pRowFile;
        rows.push_back(rowList[i]);
    }
    const std::shared_ptr<CReadFile> pSource =
        source.is_none() ? nullptr : FileOfRow(source) != nullptr ? FileOfRow(source) : FileOfRows(source);
    if (!source.is_none() && pSource == nullptr)
        RaisePython(PyExc_TypeError, std::string("source: expected a row or the rows read() gave, got ") +
                                         Py_TYPE(source.ptr())->tp_name);
    // source decides only when the rows name no file: with an empty plain list, source=rows
    // selects the file and each of its records is left out.
    if (pFile == nullptr)
        pFile = pSource;
    if (pFile == nullptr)
        RaisePython(PyExc_ValueError, "write() of no rows needs source=, the rows read() gave of the file or one of them");
    if (pSource != nullptr && pSource != pFile)
        RaisePython(PyExc_ValueError, "source comes from another file than the rows");
    const std::vector<long> fates = FatesOf(*pFile, rows);
    std::string strBytes;
    try {
        std::vector<CDroppedValue> dropped;
        strBytes = WriteRecordFile(CWriteRequest{pFile->text, fates}, dropped);
    } catch (const CKtranError& error) {
        RaisePython(PyExc_ValueError, error.what());
    }
    WriteFileAtomically(strPath, strBytes);
    // Rows given twice were refused, so the number of rows is the number of records kept.
    return py::int_(rows.size());
}

} // namespace

void BindWrite(py::module_& module)
{
    BindReadFiles(module);
    // kw_only makes a third positional argument a TypeError, so source has to be named.
    module.def("write", &Write, py::arg("path"), py::arg("rows"), py::kw_only(), py::arg("source") = py::none(),
               R"(Writes back a data file that read() read, with the records given.

rows are rows read() gave (ktrandb.Row) of one file, as they were read:
each is written exactly as the file had it, byte for byte (its line ends,
folding, the properties no field holds), with everything of the file that
is no record (a CSV header, a calendar's time zones, blank lines, cards or
events that could not be read) in its place, in the file's encoding and
with its byte order mark. The records are written in the file's order,
whatever the order of rows; records not given are left out. So

    schema, rows = ktrandb.read("book.vcf")
    ktrandb.write("clean.vcf", [row for row in rows if row["email"]])

writes book.vcf without its cards that have no e-mail address, and
write(path, rows) with all of them writes the file read.

path    a str or os.PathLike; written through a new file beside it that
        replaces it once complete, so it may be the file read
rows    an iterable of ktrandb.Row, all from one read(): the list it gave
        (a ktrandb.Rows), or any list of its rows
source  for a list of no rows: the list read() gave, or one of its rows,
        which name the file to write without records

Returns the number of records written. TypeError for a row that is no
ktrandb.Row (a dict, a copy); ValueError for rows of two files, a row
given twice, a row whose id or values differ from what read() gave (an
edited record is not written), a directory read as one data set, and a
file whose encoding does not give its bytes back; OSError when the file
cannot be written.)");
}
