// ktrandb.Database: records of one schema, added, found, matched, walked
// and dumped.
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "Bindings.h"
#include "Errors.h"
#include "KMatchRules.h"
#include "ModuleLog.h"
#include "PyDatabase.h"
#include "SchemaArg.h"

namespace py = pybind11;

namespace {

using PDatabase = std::shared_ptr<CPyDatabase>;

// Every function takes the database by reference, never by its holder: the
// binding hands None over as an empty holder, while a reference refuses it
// with a TypeError. Those that give out records take the holder from the
// object itself.

// Iteration by position in the list of added records, so that records
// added while it runs are met too.
struct CRecordIterator {
    // Shares ownership, so the database lives as long as the iterator does, even when Python has
    // dropped the database object itself.
    PDatabase pDatabase;
    size_t nNext = 0;
};

// The id can come from the row's "_id", from the id argument or from both, in which case they must
// agree. Both arguments are converted and checked before the database is touched, so a bad value
// or a clash of ids adds nothing.
CPyRecord Add(CPyDatabase& db, py::object values, py::object id)
{
    const PDatabase pDb = db.shared_from_this();
    CRow row;
    if (!values.is_none())
        row = RowFromPython(values, pDb->Schema(), pDb->Index(), CValueOrigin());
    if (!id.is_none()) {
        const std::string strId = RecordIdFromPython(id, CValueOrigin());
        // An empty id argument is compared too: "" against an _id of "a1" is a clash, not a
        // request to ignore the _id.
        if (row.bHasId && row.strId != strId)
            RaisePython(PyExc_ValueError, "the id '" + strId + "' and the row's _id '" + row.strId + "' differ");
        // An empty id counts as no id, just like None.
        row.bHasId = !strId.empty();
        row.strId = strId;
    }
    // The record object gets the holder along with the raw pointer, so the database cannot go away
    // while Python still has one of its records.
    return CPyRecord{pDb, pDb->Add(row)};
}

// Rows are converted and added one at a time, so rows may be a generator, and when one row fails
// the earlier ones are already in the database although the list is never returned.
py::list AddMany(CPyDatabase& db, py::iterable rows)
{
    const PDatabase pDb = db.shared_from_this();
    py::list added;
    CValueOrigin origin;
    origin.pszList = "rows";
    for (py::handle row : rows) {
        // Counted up before the conversion, so that an error in this row is reported with this
        // row's number.
        ++origin.nRow;
        // The conversion is given origin itself and stays outside the try block; only refusals
        // from adding the record get the row prefix below.
        const CRow converted = RowFromPython(row, pDb->Schema(), pDb->Index(), origin);
        try {
            added.append(CPyRecord{pDb, pDb->Add(converted)});
        } catch (const CRefusal& refusal) {
            throw CRefusal(refusal, origin.Prefix());
        }
    }
    return added;
}

CPyRecord Lookup(CPyDatabase& db, py::object id)
{
    const PDatabase pDb = db.shared_from_this();
    const std::string strId = RecordIdFromPython(id, CValueOrigin());
    // The pointer is wrapped in a record only after CheckCall has let the result pass.
    CKTranRec* pRecord = nullptr;
    // BeginModuleCall goes directly before the database call whose result is then checked, here as
    // in Match, Dump and the status walk.
    BeginModuleCall();
    CheckCall(pDb->Db().GoToRecord(strId.c_str(), pRecord), "finding record", strId.c_str());
    return CPyRecord{pDb, pRecord};
}

// Answers False where Lookup raises: for a key that is not a string, such as 5 in db, for text
// that cannot be an id, and for any result of the search other than KRC_OK.
bool Contains(CPyDatabase& db, py::object id)
{
    // No record has an id that is not UTF-8 text or that holds a NUL.
    std::string strId;
    if (!PyUnicode_Check(id.ptr()) || !RecordIdText(id, strId)) {
        // Returning a value to Python with an error still set would surface as a SystemError, so
        // whatever RecordIdText left behind is cleared.
        PyErr_Clear();
        return false;
    }
    // GoToRecord gets a C string, which ends at the first NUL: without this test "a1\0x" would be
    // found as "a1".
    if (strId.find('\0') != std::string::npos)
        return false;
    CKTranRec* pRecord = nullptr;
    BeginModuleCall();
    return db.Db().GoToRecord(strId.c_str(), pRecord) == KRC_OK;
}

// The module finds no twin for a record whose fields are not this
// database's ids and types in this order, and says nothing about it; the
// binding compares the schemas first, so that such a record is refused.
void CheckCompatible(const CPyDatabase& db, const CPyRecord& record)
{
    // Fields are compared by position, and only by id and type; names and codes may differ without
    // making the schemas incompatible.
    const std::vector<CFieldDef>& ours = db.Schema().fields;
    const std::vector<CFieldDef>& theirs = record.pDatabase->Schema().fields;
    std::string strDifference;
    // Runs over the positions both schemas have and stops at the first difference, so the message
    // names one field, counted from 1.
    for (size_t i = 0; i < ours.size() && i < theirs.size() && strDifference.empty(); ++i)
        if (ours[i].strId != theirs[i].strId || ours[i].eType != theirs[i].eType)
            strDifference = "its field " + std::to_string(i + 1) + " is '" + theirs[i].strId + "' (" +
                            FieldTypeName(theirs[i].eType) + "), this database's '" + ours[i].strId + "' (" +
                            FieldTypeName(ours[i].eType) + ")";
    // Reached with no difference only if the shared positions agree; then one schema may still be
    // longer than the other.
    if (strDifference.empty() && ours.size() != theirs.size())
        strDifference = "it has " + std::to_string(theirs.size()) + (theirs.size() == 1 ? " field" : " fields") +
                        ", this database " + std::to_string(ours.size());
    if (strDifference.empty())
        return;
    BeginModuleCall();
    throw CRefusal(KERR_TYPE_MISMATCH, "matching a record: the record is of another schema: " + strDifference);
}

// The schema check has to come before the search, because the search itself would report a record
// of another schema as simply not found.
py::object Match(CPyDatabase& db, const CPyRecord& record)
{
    const PDatabase pDb = db.shared_from_this();
    CheckCompatible(db, record);
    CKTranRec* pMatch = nullptr;
    BeginModuleCall();
    const KRETURNCODE eResult = pDb->Db().GetMatchingRecord(record.pRecord, pMatch);
    // Finding no twin is an ordinary answer and becomes None, ahead of the check that deals with
    // the other results.
    if (eResult == KRC_NODATA)
        return py::none();
    CheckCall(eResult, "matching a record");
    // The twin belongs to this database, not to the one the given record came from, so it is
    // paired with pDb.
    return py::cast(CPyRecord{pDb, pMatch});
}

// Ends the status walk however the collection ends.
class CStatusWalk {
public:
    // If starting the walk throws, the object was never constructed and its destructor does not
    // run, so EndRecStatusSortLoop is called only for a walk that was started.
    CStatusWalk(CKTranDB& db, bool bSort) : m_db(db)
    {
        BeginModuleCall();
        CheckCall(m_db.BeginRecStatusSortLoop(bSort ? 1 : 0), "starting the status walk");
    }
    ~CStatusWalk() { m_db.EndRecStatusSortLoop(); }
    // A copy would end the same walk a second time.
    CStatusWalk(const CStatusWalk&) = delete;
    CStatusWalk& operator=(const CStatusWalk&) = delete;

private:
    // Only a reference: the database has to outlive the walk. In Walk, pDb is declared first and
    // therefore released last.
    CKTranDB& m_db;
};

// Collects the whole walk into a list, so that it begins and ends within one call and Python never
// holds a half-finished walk. If appending throws, the destructor of walk still ends it.
py::list Walk(CPyDatabase& db, bool bSort)
{
    const PDatabase pDb = db.shared_from_this();
    py::list records;
    // Has to exist before MoveFirst, since its constructor starts the loop that MoveFirst and
    // MoveNext step through.
    CStatusWalk walk(pDb->Db(), bSort);
    CKTranRec* pRecord = nullptr;
    KRETURNCODE eMove = pDb->Db().MoveFirst(pRecord);
    for (; eMove == KRC_OK; eMove = pDb->Db().MoveNext(pRecord))
        records.append(CPyRecord{pDb, pRecord});
    // Any result but KRC_OK ends the loop, and only KRC_ERROR is a failure; the others mean that
    // there are no more records.
    if (eMove == KRC_ERROR)
        ThrowRefusal("walking by status");
    return records;
}

std::string Dump(CPyDatabase& db, int nRecords, int nFields)
{
    // Set up before PrintSelf runs, so that the output is there to be returned as text.
    CDumpCapture capture;
    BeginModuleCall();
    CheckCall(db.Db().PrintSelf(nRecords, nFields), "dumping the database");
    return capture.Text();
}

py::tuple FieldIds(const CPyDatabase& db)
{
    py::tuple ids(db.Schema().fields.size());
    for (size_t i = 0; i < db.Schema().fields.size(); ++i)
        ids[i] = py::str(db.Schema().fields[i].strId);
    return ids;
}

// The docstrings that state the matching rules take their values from
// KMatchRules.h, wrapped as the literal ones are: greedily, at 76 columns.
constexpr size_t g_nDocWidth = 76;

// Appends to words, so that a caller can mix split text with words of its own making. Runs of
// blanks give no empty words: "a  b" adds "a" and "b".
void AddWords(std::vector<std::string>& words, const std::string& strText)
{
    size_t nStart = 0;
    while (nStart < strText.size()) {
        size_t nEnd = strText.find(' ', nStart);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        if (nEnd > nStart)
            words.push_back(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
}

// The words as lines: the first starts with strFirst, the others with
// strIndent; a word longer than a line has a line of its own.
std::string Wrapped(const std::vector<std::string>& words, const std::string& strFirst, const std::string& strIndent)
{
    std::string strText, strLine = strFirst;
    bool bLineEmpty = true;
    for (const std::string& strWord : words) {
        // The 1 is the blank before the word, and strLine includes its indent: on a line of 70
        // characters a word of 5 still fits, one of 6 does not. Without the bLineEmpty test a word
        // too long for any line would leave a line holding only the indent before it.
        if (!bLineEmpty && strLine.size() + 1 + strWord.size() > g_nDocWidth) {
            strText += strLine + "\n";
            strLine = strIndent;
            bLineEmpty = true;
        }
        // The first word on a line gets no blank, because strFirst and strIndent bring their own
        // spacing.
        strLine += (bLineEmpty ? "" : " ") + strWord;
        bLineEmpty = false;
    }
    // The last line goes out without a line break, so callers add what should follow.
    return strText + strLine;
}

std::string AlwaysExcludedText()
{
    std::string strCodes;
    for (std::uint16_t wCode : g_awAlwaysExcludedCodes)
        strCodes += (strCodes.empty() ? "" : ", ") + std::to_string(wCode);
    return strCodes;
}

// The strip set as the docstrings quote it: its spacing characters other
// than the space itself go by the word "spaces".
std::string PrintableStripSet()
{
    std::string strSet;
    // The cast is needed because iscntrl is undefined for negative values, which a plain char can
    // have.
    for (const char* pch = g_szMatchStripSet; *pch != '\0'; ++pch)
        if (!std::iscntrl(static_cast<unsigned char>(*pch)))
            strSet += *pch;
    return strSet;
}

const char* DatabaseDoc()
{
    // Built once, on the first call, and static so that the pointer returned below stays valid
    // after the function ends.
    static const std::string strDoc = [] {
        std::vector<std::string> exclusion;
        AddWords(exclusion, "whether fields flagged no_compare (and the codes " + AlwaysExcludedText() +
                                ") stay out of matching; None takes the schema's (True when only the fields are given)");
        return R"(An in-memory database of records with one schema.

Database(fields, application_type=None, exclusion=None)

fields            the schema: a path to a schema file as ktran reads it, its
                  JSON form as a dict, or only its list of fields, each
                  {"id", "type", "code", "name"?, "flags"?, "display_order"?}
application_type  the application type; None takes the schema's (1 when
                  only the fields are given)
)" + Wrapped(exclusion, "exclusion         ", std::string(18, ' ')) +
               R"(

    db = ktrandb.Database([{"id": "name", "type": "string", "code": 100}])
    a1 = db.add({"name": "O'Brien, Pat"}, id="a1")
    len(db), db["a1"], [r.id for r in db]
)";
    }();
    return strDoc.c_str();
}

const char* MatchDoc()
{
    static const std::string strDoc = [] {
        std::vector<std::string> words;
        AddWords(words, "The given record belongs to this database or to one with the same schema (see sharing). The "
                        "answer is the first record, in the order they were added, whose compared fields all hold "
                        "values equal to the given record's: numbers and dates exactly, strings without regard to "
                        "letter case, spaces and the punctuation");
        // Pushed as one word: AddWords would split the set at a blank and lose it, and Wrapped
        // could then break the line inside the quotes.
        words.push_back("\"" + PrintableStripSet() + "\",");
        AddWords(words, "binary values only for being there. A field without a value in either record makes them "
                        "unequal.");
        return "The record of this database that equals the given one, or None.\n\n" + Wrapped(words, "", "");
    }();
    return strDoc.c_str();
}

void BindIterator(py::module_& module)
{
    py::class_<CRecordIterator>(module, "_RecordIterator")
        .def("__iter__", [](CRecordIterator& it) -> CRecordIterator& { return it; })
        .def("__next__", [](CRecordIterator& it) {
            // The list is asked for again on each step and read by index; a stored vector iterator
            // would become invalid once an added record made the vector grow.
            const std::vector<CKTranRec*>& records = it.pDatabase->Records();
            if (it.nNext >= records.size())
                throw py::stop_iteration();
            return CPyRecord{it.pDatabase, records[it.nNext++]};
        });
}

} // namespace

void BindDatabase(py::module_& module)
{
    // Registered before the class whose __iter__ returns it, so that pybind11 can show the Python
    // type in that method's signature.
    BindIterator(module);
    // The holder type has to be the shared_ptr: the functions above call shared_from_this, which
    // works only on an object that a shared_ptr already owns.
    py::class_<CPyDatabase, PDatabase>(module, "Database", DatabaseDoc())
        .def(py::init([](py::object fields, py::object appType, py::object exclusion) {
                 return std::make_shared<CPyDatabase>(SchemaFromPython(fields, appType, exclusion));
             }),
             py::arg("fields"), py::arg("application_type") = py::none(), py::arg("exclusion") = py::none())
        .def_static(
            "sharing",
            [](CPyDatabase& other, py::object appType, py::object exclusion) {
                const PDatabase pOther = other.shared_from_this();
                // A copy, so the overrides apply to the new database and leave the schema of other
                // as it is.
                CSchema schema = pOther->Schema();
                ApplySchemaOverrides(schema, appType, exclusion);
                return std::make_shared<CPyDatabase>(schema, pOther);
            },
            py::arg("other"), py::arg("application_type") = py::none(), py::arg("exclusion") = py::none(),
            R"(A new, empty database on the schema (field map) of other.

Its records can be matched against other's, as two copies of the same data
are. The new database keeps other alive. application_type and exclusion
default to other's.)")
        .def("add", &Add, py::arg("values") = py::none(), py::arg("id") = py::none(),
             R"(Adds a record and returns it.

values  a dict keyed by field id (optionally with "_id" and "_status", as in
        the CSV format), a tuple with one value per field in schema order,
        or None for a record without values
id      the record's id (str); None lets the database generate one)")
        .def("add_many", &AddMany, py::arg("rows"),
             "Adds one record per row (dicts or tuples, as for add) and returns the records as a list. Rows before "
             "a failing one stay added.")
        .def("__len__", [](CPyDatabase& db) { return db.Db().GetRecordCount(); })
        .def(
            "__iter__", [](CPyDatabase& db) { return CRecordIterator{db.shared_from_this(), 0}; },
            "The records in the order they were added.")
        .def("__getitem__", &Lookup, py::arg("id"), "The record with this id; NotFoundError (a KeyError) if none.")
        .def("__contains__", &Contains, py::arg("id"))
        .def("match", &Match, py::arg("record"), MatchDoc())
        .def("walk", &Walk, py::arg("sort") = true,
             R"(The records in status order as a list: status 4 first, then 3, 2 and 1.

With sort, each group (but status 4) is in date order for application
types 2 and 3; otherwise in the order the records were added. Records of
any other status are left out (unless the database holds just one record).)")
        .def("dump", &Dump, py::arg("records") = -1, py::arg("fields") = -1,
             "The database's dump of its schema and records, as the text it writes to its log (records, fields: "
             "how many, -1 for all).")
        .def_property_readonly("fields", &FieldIds, "The field ids, in schema order.")
        .def_property_readonly(
            "application_type", [](const CPyDatabase& db) { return db.Schema().dwApplicationType; },
            "The application type.")
        .def_property_readonly(
            "exclusion", [](const CPyDatabase& db) { return db.Schema().bExclusion; }, "The exclusion switch.")
        .def("__repr__", [](CPyDatabase& db) {
            return "<ktrandb.Database " + std::to_string(db.Schema().fields.size()) + " fields, " +
                   std::to_string(db.Db().GetRecordCount()) + " records>";
        });
}
