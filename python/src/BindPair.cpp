// ktrandb.pair: ktran pair over rows that are already in Python.
#include <vector>

#include "Bindings.h"
#include "Errors.h"
#include "recordfiles/Pairing.h"
#include "RowList.h"
#include "SchemaArg.h"

namespace py = pybind11;

namespace {

py::list Pair(py::iterable aRows, py::iterable bRows, py::object schemaArg, py::object appType, py::object exclusion)
{
    const CSchema schema = SchemaFromPython(schemaArg, appType, exclusion);
    CFieldIndex index(schema);
    const CRowList a = ReadRows(aRows, schema, index, "a_rows");
    const CRowList b = ReadRows(bRows, schema, index, "b_rows");
    CRowSource sourceA(schema, a), sourceB(schema, b);
    CPairing pairing;
    {
        py::gil_scoped_release unlocked;
        pairing = WithToolRefusals([&] { return PairSources(schema, sourceA, sourceB); });
    }
    // The pairs are in B's order, one per row.
    py::list pairs(pairing.pairs.size());
    for (size_t i = 0; i < pairing.pairs.size(); ++i) {
        const CPair& pair = pairing.pairs[i];
        pairs[i] = py::make_tuple(b.Id(i), pair.bPaired ? a.Id(pair.nA) : py::object(py::none()));
    }
    return pairs;
}

} // namespace

void BindPair(py::module_& module)
{
    module.def("pair", &Pair, py::arg("a_rows"), py::arg("b_rows"), py::arg("schema"), py::kw_only(),
               py::arg("application_type") = py::none(), py::arg("exclusion") = py::none(),
               R"(Pairs each row of b_rows with its twin among a_rows, as `ktran pair` does.

Returns a list of (b_id, a_id or None), one per row of b_rows, in its order.
Rows are dicts keyed by field id, with "_id" and "_status" as in the CSV
format, or tuples with one value per field in schema order; values are
Python objects or strings in the CSV cell form, as for Database.add. A row's
id is its "_id", or its number counted from 1 when it has none. The schema
is given as for Database; application_type and exclusion override it.

The rows are read first; building the two databases and matching then run
with the interpreter lock released.

    ktrandb.pair([{"name": "Ana Souza"}], [{"name": "ANA SOUZA"}],
                 [{"id": "name", "type": "string", "code": 100}])
    # [(1, 1)])");
}
