// ktrandb.partition_keys: the record-files library's partition key of each
// record, so that work split in Python (by ktrandb.dask) puts every two
// records that can pair in the same part, exactly as ktran splits it.
#include <cstdint>
#include <string>
#include <vector>

#include "Bindings.h"
#include "DataFiles.h"
#include "Errors.h"
#include "RowList.h"
#include "SchemaArg.h"
#include "recordfiles/Partition.h"

namespace py = pybind11;

namespace {

// The number of parts asked for: 0 for the keys themselves.
size_t PartsArg(py::handle partitions)
{
    // Zero can stand for "no partitions" because a zero given by the caller is refused below.
    if (partitions.is_none())
        return 0;
    // A bool counts as an int in Python, so it is excluded by its own test. Otherwise True would
    // pass as one part.
    if (!py::isinstance<py::int_>(partitions) || py::isinstance<py::bool_>(partitions))
        RaisePython(PyExc_TypeError, std::string("partitions takes an int, got ") + Py_TYPE(partitions.ptr())->tp_name);
    const long long nParts = partitions.cast<long long>();
    // Tested while the number is still signed. After the cast to size_t a negative count would
    // look like a very large one.
    if (nParts < 1)
        RaisePython(PyExc_ValueError, "partitions must be at least 1, got " + std::to_string(nParts));
    return static_cast<size_t>(nParts);
}

// Both routes of PartitionKeys end here. With nParts 0 the full 64-bit keys are given, else each
// key's part: key 13 among 8 parts gives 5.
py::list Answer(const std::vector<std::uint64_t>& keys, size_t nParts)
{
    // The list has its full length from the start, and slot i belongs to key i, so the answer
    // follows the order of the rows.
    py::list answer(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        answer[i] = nParts == 0 ? py::int_(keys[i]) : py::int_(PartitionOf(keys[i], nParts));
    return answer;
}

// Computes one key per record by one of two routes, from a file's loaded values or from Python
// rows. Both use CPartitionKeys over the schema's fields, so that a row and the same record in a
// file can be matched by key.
py::list PartitionKeys(py::object arg, py::object schemaArg, py::object partitions, py::object appType,
                       py::object exclusion, py::object format, py::object delimiter, bool bStrict, py::object fold,
                       py::object encoding)
{
    // The count is checked before any reading, so a bad value fails without a file being opened or
    // an iterator being used up.
    const size_t nParts = PartsArg(partitions);
    std::vector<std::uint64_t> keys;
    // Paths have to be recognised before the iterable test below, because a str is itself iterable
    // and would be taken as rows of single characters.
    if (IsPathArg(arg)) {
        const std::string strPath = ReadablePath(arg, EPathKind::eData);
        const CInputOptions input = InputFromPython(CInputArgs{format, delimiter, fold, encoding, bStrict});
        // The schema is settled before the records are read, since ReadDataFile needs it.
        // DataFileSchema gets the path as well as schemaArg, which may be None for a file.
        const CSchema schema = DataFileSchema(schemaArg, strPath, input, appType, exclusion, "rows");
        CLoadedRecords records;
        ReadDataFile(schema, strPath, input, records);
        // The file's values as written, keyed as ktran keys them.
        const CPartitionKeys partitionKeys(schema);
        keys.reserve(records.size());
        for (const CLoadedRecord& record : records)
            keys.push_back(partitionKeys.KeyOf(record.values));
        return Answer(keys, nParts);
    }
    // Checked here because reinterpret_borrow below does no check of its own.
    if (!py::isinstance<py::iterable>(arg))
        RaisePython(PyExc_TypeError, std::string("partition_keys() takes rows (an iterable of dicts or tuples) or "
                                                 "the path of a data file, got ") + Py_TYPE(arg.ptr())->tp_name);
    const CSchema schema = SchemaFromPython(schemaArg, appType, exclusion);
    CFieldIndex index(schema);
    // The rows are all read into the list first, so an iterator that can be walked only once is
    // enough.
    const CRowList list = ReadRows(py::reinterpret_borrow<py::iterable>(arg), schema, index, "rows");
    const CPartitionKeys partitionKeys(schema);
    // One buffer with a slot for each schema field serves all rows, which avoids an allocation per
    // row.
    std::vector<CFieldValue> values(schema.fields.size());
    keys.reserve(list.rows.size());
    for (const CRow& row : list.rows) {
        // Clears what the previous row left. After a row with name Ana and tel 1, a row with only
        // name Li would otherwise be keyed with tel 1 as well, and its key could differ from its
        // twin's.
        std::fill(values.begin(), values.end(), CFieldValue());
        row.ForEachValue([&](size_t nField, CFieldValue value) {
            // Keeps an index beyond the schema from writing past the buffer. Such a value is left
            // out of the key.
            if (nField < values.size())
                values[nField] = std::move(value);
        });
        // The key is taken from the whole buffer in schema order, so the order in which the row
        // gave its fields does not matter.
        keys.push_back(partitionKeys.KeyOf(values));
    }
    return Answer(keys, nParts);
}

// Asks CPartitionKeys which fields it compares, so this answer and the keys of PartitionKeys rest
// on the same choice when the schema and the overrides are the same.
py::list ComparedFieldIds(py::object schemaArg, py::object appType, py::object exclusion)
{
    const CSchema schema = SchemaFromPython(schemaArg, appType, exclusion);
    const CPartitionKeys keys(schema);
    py::list ids;
    // Compared() gives positions in schema.fields, not ids. With name and a no_compare tel that is
    // excluded, only position 0 comes back and the list is ['name'].
    for (size_t nField : keys.Compared())
        ids.append(py::str(schema.fields[nField].strId));
    return ids;
}

} // namespace

void BindPartition(py::module_& module)
{
    // schema has no default here, as there is no file that could supply one.
    module.def("compared_fields", &ComparedFieldIds, py::arg("schema"), py::kw_only(),
               py::arg("application_type") = py::none(), py::arg("exclusion") = py::none(),
               R"(The ids of the fields that matching compares, in schema order.

The others (no_compare with exclusion on, the codes matching always leaves
out, all but the subject for the subject-only application type) never
decide whether two records are equal, nor their partition keys.

    ktrandb.compared_fields([{"id": "name", "type": "string", "code": 100},
                             {"id": "tel", "type": "string", "code": 101,
                              "flags": ["no_compare"]}])
    # ['name'])");

    // schema defaults to None for the sake of files with a built-in schema. partitions defaults to
    // None too, which gives the keys themselves.
    module.def("partition_keys", &PartitionKeys, py::arg("rows"), py::arg("schema") = py::none(), py::kw_only(),
               py::arg("partitions") = py::none(), py::arg("application_type") = py::none(),
               py::arg("exclusion") = py::none(), py::arg("input_format") = py::none(),
               py::arg("delimiter") = py::none(), py::arg("strict") = false, py::arg("fold") = py::none(),
               py::arg("encoding") = py::none(),
               R"(The partition key of each row: where its twin, if it has one, must be.

Returns a list of ints, one per row in order: the 64-bit key of the row's
compared values (0 <= key < 2**64), or with partitions=N the part of it
among N (key % N, 0 <= part < N). Two rows that pair() can find equal
always have equal keys, so pairing each part of b_rows against the same
part of a_rows alone, with a_rows' rows kept in their order, gives the
answer of the whole. Rows that share a key need not be equal. The key is
fixed: every process and machine gives the same one for the same values,
and a row gives the key that the same record read from a file gets.

rows is what pair() takes for a side: rows of dicts or tuples, with the
schema as for Database, or the path of a data file, read with read()'s
options (the schema may then be None for vCard or iCalendar data).

    ktrandb.partition_keys([{"name": "Ana"}, {"name": "ANA"}],
                           [{"id": "name", "type": "string", "code": 100}],
                           partitions=8)
    # [5, 5])");
}
