// ktrandb.pair: ktran pair over rows that are already in Python, or over
// data files.
#include <string>
#include <vector>

#include "Bindings.h"
#include "DataFiles.h"
#include "Errors.h"
#include "PairInput.h"
#include "recordfiles/Pairing.h"

namespace py = pybind11;

namespace {

// The threads= argument: None for one per core the process may use, as
// ktran's default, else a number from 1.
size_t ThreadCount(py::handle threads)
{
    // None is settled before the type check, so it gets the core count and is not held to the
    // range below.
    if (threads.is_none())
        return AvailableCores();
    // Python's bool is a subclass of int and passes PyLong_Check, so True would otherwise count as
    // one thread.
    if (!PyLong_Check(threads.ptr()) || PyBool_Check(threads.ptr()))
        RaisePython(PyExc_TypeError,
                    std::string("threads takes a number or None, got ") + Py_TYPE(threads.ptr())->tp_name);
    // A number too large for long long gives -1 and leaves an OverflowError pending. The range
    // test below catches the -1, so 2**70 is refused in the same way as 0.
    const long long nThreads = PyLong_AsLongLong(threads.ptr());
    if (nThreads < 1 || nThreads > 1024) {
        // Drops the pending OverflowError, if there is one, so that the ValueError is raised with
        // no other error set.
        PyErr_Clear();
        // The message shows the repr of the argument and not nThreads, which would read -1 after
        // an overflow.
        RaisePython(PyExc_ValueError, "threads takes a number from 1 to 1024, got " + py::repr(threads).cast<std::string>());
    }
    return static_cast<size_t>(nThreads);
}

// Two data files, as ktran pair reads and pairs them: read and checked on
// this thread, built and paired on nThreads. What either file gets wrong
// is a CFileProblem, as CPathSource reports it.
CPairing PairPaths(const CSchema& schema, const CPairInput& a, const CPairInput& b, const CInputOptions& input,
                   size_t nThreads)
{
    CPairRequest request{schema, a.Path(), b.Path(), input};
    request.nThreads = nThreads;
    // The lock stays released until the function is left, by return or by throw, so nothing below
    // may touch a Python object. The guard takes the lock back during unwinding, before the
    // exception reaches the binding layer.
    py::gil_scoped_release unlocked;
    BeginModuleCall();
    try {
        return PairFiles(request);
    } catch (const CKtranError& error) {
        throw CFileProblem(error.what());
    }
}

// Two routes lead to the same CPairing: two paths go to PairPaths, while anything with rows on at
// least one side is prepared and goes to PairSources. The conversion to Python ids after them is
// shared.
py::list Pair(py::object aArg, py::object bArg, py::object schemaArg, py::object appType, py::object exclusion,
              py::object format, py::object delimiter, bool bStrict, py::object fold, py::object encoding,
              py::object threads)
{
    CPairInput a(aArg, "a_rows"), b(bArg, "b_rows");
    // Checked before the schema and files are looked at, so a bad value fails early. It is checked
    // for rows too, although only PairPaths uses the number.
    const size_t nThreads = ThreadCount(threads);
    const CInputOptions input = InputFromPython(CInputArgs{format, delimiter, fold, encoding, bStrict});
    const CSchema schema = PairingSchema(schemaArg, a, b, input, appType, exclusion);
    CPairing pairing;
    // Both sides must be files. One path with one set of rows takes the other branch, where both
    // are prepared as sources.
    if (a.IsFile() && b.IsFile()) {
        pairing = PairPaths(schema, a, b, input, nThreads);
    } else {
        CFieldIndex index(schema);
        a.Prepare(schema, index, input, false);
        b.Prepare(schema, index, input, false);
        // Declared last in the block so that it is destroyed first: the lock is held again before
        // index goes away and before the list is built.
        py::gil_scoped_release unlocked;
        pairing = WithToolRefusals([&] { return PairSources(schema, a.Source(), b.Source()); });
    }
    // The pairs are in B's order, one per row.
    py::list pairs(pairing.pairs.size());
    // The position in pairing.pairs is also the row index in b, which is why i is passed to b.Id()
    // and no index of b is read from the pair.
    for (size_t i = 0; i < pairing.pairs.size(); ++i) {
        const CPair& pair = pairing.pairs[i];
        // nA and strA are used only when bPaired is set, and an unpaired row gives None as its
        // twin.
        const py::object twin = pair.bPaired ? a.Id(pair.nA, &pair.strA) : py::object(py::none());
        // The id of b comes first in the tuple, although a_rows is the first argument. A second
        // row of b without a twin gives (2, None).
        pairs[i] = py::make_tuple(b.Id(i, &pair.strB), twin);
    }
    return pairs;
}

} // namespace

void BindPair(py::module_& module)
{
    // a_rows, b_rows and schema may be given by position, the rest by name only. The list must
    // keep the order of Pair's parameters, since several share the type py::object and a swap
    // would still compile.
    module.def("pair", &Pair, py::arg("a_rows"), py::arg("b_rows"), py::arg("schema") = py::none(), py::kw_only(),
               py::arg("application_type") = py::none(), py::arg("exclusion") = py::none(),
               py::arg("input_format") = py::none(), py::arg("delimiter") = py::none(), py::arg("strict") = false,
               py::arg("fold") = py::none(), py::arg("encoding") = py::none(), py::arg("threads") = py::none(),
               R"(Pairs each row of b_rows with its twin among a_rows, as `ktran pair` does.

Returns a list of (b_id, a_id or None), one per row of b_rows, in its order.
Rows are dicts keyed by field id, with "_id" and "_status" as in the CSV
format, or tuples with one value per field in schema order; values are
Python objects or strings in the CSV cell form, as for Database.add. A row's
id is its "_id", or its number counted from 1 when it has none. The schema
is given as for Database; application_type and exclusion override it.

a_rows and b_rows may also be paths (str or os.PathLike) of data files,
read as read() reads them, with the pairs their rows would give; their ids
are str, as in the file or numbered "1", "2", ... With a file the schema
may be None: the built-in one of vCard or iCalendar data (by the first
file's format). input_format, delimiter, strict, fold and encoding are
read()'s and apply to the files only.

The rows are read first; building the two databases, reading the files and
matching then run with the interpreter lock released. When both are paths
the files are paired as `ktran pair` pairs them, on threads threads (None:
one per core the process may use; every number gives the same pairs).

    ktrandb.pair([{"name": "Ana Souza"}], [{"name": "ANA SOUZA"}],
                 [{"id": "name", "type": "string", "code": 100}])
    # [(1, 1)]
    ktrandb.pair("phone.vcf", "laptop.vcf")    # the cards' own UIDs
    # [('uid-7', 'uid-2'), ('uid-9', None), ...])");
}
