// ktrandb.diff: ktran diff over rows that are already in Python or over
// data files, answered with the objects of its JSON form.
#include <optional>
#include <vector>

#include "Bindings.h"
#include "DataFiles.h"
#include "Errors.h"
#include "PairInput.h"
#include "recordfiles/Diff.h"
#include "recordfiles/Pairing.h"

namespace py = pybind11;

namespace {

py::object Value(const CValueView& value)
{
    // Presence is tested by the flag and not by length, so a present but empty value comes back as
    // "" and only an absent one as None.
    return value.bPresent ? FileText(std::string(value.strRaw)) : py::none();
}

// The values as written, packed as the diff takes them.
void Pack(const CLoadedRecords& records, CRecordStore& store)
{
    // Records are added in their own order, so a record's index in the store equals its row index
    // in the input. CDiffAnswer depends on this when it uses one nA or nB both for Id() and for
    // Value().
    for (const CLoadedRecord& record : records)
        store.Add(record);
}

// Turns a finished CDiff into the list of dicts. It holds references only, so the diff and both
// inputs must outlive it, and it creates Python objects, so the interpreter lock must be held
// while Build() runs.
class CDiffAnswer {
public:
    CDiffAnswer(const CDiff& diff, const CPairInput& a, const CPairInput& b) : m_diff(diff), m_a(a), m_b(b) {}

    // The order of the answer is fixed by the three loops: the entries for the rows of b, then the
    // rows of a that are gone, then the rows of a that are claimed twice.
    py::list Build() const
    {
        py::list answer;
        // One entry object is handed to GetEntry on each turn, so anything kept from it has to be
        // copied into the dict before the next turn.
        CDiffEntry entry;
        for (size_t nB = 0; nB < m_diff.EntryCount(); ++nB) {
            m_diff.GetEntry(nB, entry);
            answer.append(Entry(entry));
        }
        for (size_t nA : m_diff.gone)
            answer.append(py::dict(py::arg("kind") = "gone", py::arg("a") = m_a.Id(nA)));
        // These come on top of the entries already given for the claimants. If rows 1 and 2 of b
        // both claim row 1 of a, the list holds an entry for each of them and also one dict with a
        // 1 and b [1, 2].
        for (const CClaimedTwice& claimed : m_diff.claimedTwice) {
            py::list claimants;
            for (size_t nB : claimed.claimants)
                claimants.append(m_b.Id(nB));
            answer.append(py::dict(py::arg("kind") = "claimed twice", py::arg("a") = m_a.Id(claimed.nA),
                                   py::arg("b") = claimants));
        }
        return answer;
    }

private:
    // The keys depend on the kind: a new row has no "a" key, a same row has "a" but no "fields",
    // and a changed row has both.
    py::dict Entry(const CDiffEntry& entry) const
    {
        py::dict object;
        object["kind"] = entry.eKind == EDiffKind::eSame ? "same" : entry.eKind == EDiffKind::eChanged ? "changed" : "new";
        object["b"] = m_b.Id(entry.nB);
        if (entry.eKind == EDiffKind::eNew) {
            // A missing closest leaves the key out altogether, which differs from a closest that
            // found nothing: that one is written as None by Closest().
            if (entry.closest)
                object["closest"] = Closest(entry.nB, *entry.closest);
            // Returning here keeps entry.nA from being read for a row that has no twin.
            return object;
        }
        object["a"] = m_a.Id(entry.nA);
        if (entry.eKind == EDiffKind::eChanged) {
            py::list fields;
            // entry.changed holds positions in schema.fields, the same numbering the record stores
            // use for their columns.
            for (size_t nField : entry.changed)
                fields.append(Field(nField, entry.nA, entry.nB));
            object["fields"] = fields;
        }
        return object;
    }

    // Names one field and shows its value on both sides. The caller chooses the row of a: the twin
    // for a changed row, the nearest row for a new one.
    py::dict Field(size_t nField, size_t nA, size_t nB) const
    {
        return py::dict(py::arg("field") = m_diff.schema.fields[nField].strId,
                        py::arg("a") = Value(m_diff.recordsA.Value(nA, nField)),
                        py::arg("b") = Value(m_diff.recordsB.Value(nB, nField)));
    }

    // The closest result names only the row of a, so the row of b is passed in from the entry it
    // belongs to.
    py::object Closest(size_t nB, const CClosest& closest) const
    {
        if (!closest.bFound)
            return py::none();
        py::list fields;
        for (const CFieldMismatch& mismatch : closest.mismatches) {
            // Starts from the same field, a and b keys that a changed row uses, and then adds the
            // reason for the mismatch.
            py::dict field = Field(mismatch.nField, closest.nA, nB);
            field["why"] = mismatch.strWhy;
            fields.append(field);
        }
        return py::dict(py::arg("a") = m_a.Id(closest.nA), py::arg("agreeing") = closest.nAgreeing,
                        py::arg("compared") = closest.nCompared, py::arg("fields") = fields);
    }

    const CDiff& m_diff;
    const CPairInput& m_a;
    const CPairInput& m_b;
};

py::list Diff(py::object aArg, py::object bArg, py::object schemaArg, bool bExplain, py::object appType,
              py::object exclusion, py::object format, py::object delimiter, bool bStrict, py::object fold,
              py::object encoding)
{
    // The names given here match the Python argument names, as they do in Pair.
    CPairInput a(aArg, "a_rows"), b(bArg, "b_rows");
    const CInputOptions input = InputFromPython(CInputArgs{format, delimiter, fold, encoding, bStrict});
    const CSchema schema = PairingSchema(schemaArg, a, b, input, appType, exclusion);
    CFieldIndex index(schema);
    // Both sides are prepared with true because their records are read back through Loaded()
    // below, to show the values as written. Pair passes false, as it needs only the ids.
    a.Prepare(schema, index, input, true);
    b.Prepare(schema, index, input, true);
    // Each store is given the number of schema fields as its width. They are declared before the
    // diff and so are destroyed after it.
    CRecordStore recordsA(schema.fields.size()), recordsB(schema.fields.size());
    // The optional lets the diff be built inside the unlocked block and still be there when the
    // answer is made.
    std::optional<CDiff> diff;
    {
        py::gil_scoped_release unlocked;
        // Pairing comes first because the comparison starts from its twins: DiffRecords does not
        // look for them itself but takes them from TwinsOf(pairing).
        const CPairing pairing = WithToolRefusals([&] { return PairSources(schema, a.Source(), b.Source()); });
        Pack(a.Loaded(), recordsA);
        Pack(b.Loaded(), recordsB);
        diff.emplace(DiffRecords(schema, recordsA, recordsB, TwinsOf(pairing), nullptr, bExplain));
    }
    // The lock is held again here, which the lists and dicts need. The temporary lives only for
    // this expression, so its references to the three locals stay valid.
    return CDiffAnswer(*diff, a, b).Build();
}

} // namespace

void BindDiff(py::module_& module)
{
    // Here explain may be given by position, as it stands before kw_only(). The options after it
    // need their names.
    module.def("diff", &Diff, py::arg("a_rows"), py::arg("b_rows"), py::arg("schema") = py::none(),
               py::arg("explain") = false, py::kw_only(), py::arg("application_type") = py::none(),
               py::arg("exclusion") = py::none(), py::arg("input_format") = py::none(),
               py::arg("delimiter") = py::none(), py::arg("strict") = false, py::arg("fold") = py::none(),
               py::arg("encoding") = py::none(),
               R"(What a synchronisation of a_rows with b_rows would do, as `ktran diff` says.

Takes the rows (or paths of data files), the schema and the reading
options as pair() does. Returns a list of dicts, the objects of `ktran diff
--format json` in its order: for each row of b_rows
{"kind": "same", "b": id, "a": id}, {"kind": "changed", "b": id, "a": id,
"fields": [{"field": field id, "a": value, "b": value}, ...]} (the fields
whose values differ as written), or {"kind": "new", "b": id}; then
{"kind": "gone", "a": id} for each row of a_rows no row pairs with, and
{"kind": "claimed twice", "a": id, "b": [ids]} for each that more than one
does. Ids are as pair() gives them.

Values come back as the text ktran shows, not as the objects given: a str
as it was given, any other object in its CSV cell form ("42", "1.5",
"true", "2026-12-22 10:30:00" in UTC, "1:02:03:04", base64 for bytes), a
file's cell as written, and None for no value.

With explain=True each new row also holds "closest": the row of a_rows
that agrees with it on the most compared fields, as {"a": id, "agreeing":
n, "compared": n, "fields": [{"field", "a", "b", "why"}, ...]}, or None when
a_rows is empty.

Reading files, pairing and comparing run with the interpreter lock
released.

    ktrandb.diff([{"name": "Ana", "phone": "1"}], [{"name": "ANA", "phone": "2"}],
                 [{"id": "name", "type": "string", "code": 100},
                  {"id": "phone", "type": "string", "code": 101, "flags": ["no_compare"]}])
    # [{'kind': 'changed', 'b': 1, 'a': 1, 'fields': [{'field': 'name', 'a': 'Ana', 'b': 'ANA'},
    #                                                 {'field': 'phone', 'a': '1', 'b': '2'}]}])");
}
