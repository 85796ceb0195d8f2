// ktrandb.Record: one record of a database, its values by field id.
#include <functional>

#include "Bindings.h"
#include "Errors.h"
#include "FieldValue.h"
#include "ModuleLog.h"
#include "PyDatabase.h"

namespace py = pybind11;

namespace {

// Fetches the value only to see whether there is one. KRC_NODATA is the single result that means
// no; other failures raise through CheckCall, so an error is not taken for an empty field.
bool HasValue(CPyRecord& record, const CFieldDef& field)
{
    KFIELDTYPE eType = field.eType;
    const tagKFIELD* pValue = nullptr;
    BeginModuleCall();
    const KRETURNCODE eResult = record.pRecord->GetField(field.strId.c_str(), eType, pValue);
    if (eResult == KRC_NODATA)
        return false;
    CheckCall(eResult, "reading field", field.strId.c_str());
    return true;
}

// The field is looked up and the value converted before anything is stored, so an unknown id or a
// wrong type leaves the record as it was.
void SetValue(CPyRecord& record, const std::string& strField, py::object value)
{
    const CFieldDef& field = record.pDatabase->Field(strField);
    const CFieldValue converted = ValueFromPython(value, field, CValueOrigin());
    if (converted.eKind == CFieldValue::eNone) {
        // A value, once there, can be replaced but not removed.
        if (HasValue(record, field))
            RaisePython(PyExc_ValueError, "field '" + strField + "' holds a value; the database cannot remove it");
        // The field was empty and stays so, which lets record[f] = record[f] pass for a field
        // without a value.
        return;
    }
    BeginModuleCall();
    CheckCall(StoreValue(*record.pRecord, field, converted), "storing field", strField.c_str());
}

py::object GetValue(CPyRecord& record, const std::string& strField)
{
    return ValueToPython(*record.pRecord, record.pDatabase->Field(strField));
}

std::string RecordId(CPyRecord& record)
{
    const char* pszId = nullptr;
    BeginModuleCall();
    CheckCall(record.pRecord->GetRecordId(pszId), "reading a record id");
    // A null id becomes an empty string, since a std::string must not be built from a null
    // pointer.
    return pszId != nullptr ? pszId : "";
}

py::dict ToDict(CPyRecord& record)
{
    py::dict values;
    // Walks the schema's fields, not the record's values, so a field without a value still gets
    // its key, and the dict keeps this order.
    for (const CFieldDef& field : record.pDatabase->Schema().fields)
        values[py::str(field.strId)] = ValueToPython(*record.pRecord, field);
    return values;
}

std::string Text(CPyRecord& record, const std::string& strField, bool bShort)
{
    // Called only for its lookup: an unknown id raises here, as in GetValue, before the database
    // is asked to render anything.
    record.pDatabase->Field(strField);
    CString strText;
    BeginModuleCall();
    CheckCall(record.pRecord->GetStrData(strField.c_str(), strText, bShort ? 1 : 0), "rendering field",
              strField.c_str());
    // The std::string returned is a copy, made before strText and its buffer go away.
    return static_cast<const char*>(strText);
}

std::string Dump(CPyRecord& record, int nFields)
{
    // Has to exist before PrintSelf runs, because the dump goes to the log and is collected from
    // there.
    CDumpCapture capture;
    BeginModuleCall();
    CheckCall(record.pRecord->PrintSelf(nFields), "dumping record", RecordId(record).c_str());
    return capture.Text();
}

} // namespace

void BindRecord(py::module_& module)
{
    // No constructor is bound, so calling Record() from Python raises TypeError.
    py::class_<CPyRecord>(module, "Record", R"(One record of a Database.

Made by Database.add, found by db[id], db.match, iteration and db.walk;
never created directly. A record keeps its database alive, so it stays
usable after the last other reference to the database is gone.

record[field]          the field's value, None when it has none
record[field] = value  stores a value (see the module's help for the types)
record.id, record.status, record.to_dict(), record.text(field)
)")
        .def("__getitem__", &GetValue, py::arg("field"),
             "The value of the field (by id), or None when it has no value. NotFoundError for an unknown field.")
        .def("__setitem__", &SetValue, py::arg("field"), py::arg("value"),
             "Stores the value in the field (by id). TypeError names the field and the types it takes; None is "
             "accepted only for a field that has no value yet, since the database cannot remove a value.")
        .def(
            "get",
            [](CPyRecord& record, const std::string& strField, py::object defaultValue) {
                // Only None selects the default; a stored 0, False or empty text is returned as it
                // is.
                py::object value = GetValue(record, strField);
                return value.is_none() ? defaultValue : value;
            },
            py::arg("field"), py::arg("default") = py::none(),
            "The value of the field, or default when it has none. NotFoundError for an unknown field.")
        .def_property_readonly("id", &RecordId, "The record's id (str): the one given, or one the database generated.")
        .def_property(
            "status", [](CPyRecord& record) { return static_cast<int>(record.pRecord->GetRecordStatus()); },
            [](CPyRecord& record, int nStatus) {
                record.pRecord->SetRecordStatus(static_cast<KRECORDSTATUS>(nStatus));
            },
            "The record status, an int; new records have 1. The status walk (Database.walk) groups 4, 3, 2, 1 "
            "and leaves other values out.")
        .def_property_readonly(
            "database", [](CPyRecord& record) { return record.pDatabase; }, "The Database the record belongs to.")
        .def("to_dict", &ToDict, "The values as a dict keyed by field id, in schema order (None for no value).")
        .def("text", &Text, py::arg("field"), py::arg("short") = false,
             "The field's value as the database renders it (its long form, or the short form).")
        .def("dump", &Dump, py::arg("fields") = -1,
             "The record's dump as the database writes it to its log, as one string (fields: how many, -1 for "
             "all).")
        .def(
            "__eq__",
            [](const CPyRecord& record, py::object other) {
                // Equality is that of the underlying record pointer, not of the values, and an
                // object of another type is simply unequal. __hash__ uses the same pointer, so
                // equal wrappers fall together in a set or dict.
                return py::isinstance<CPyRecord>(other) && other.cast<const CPyRecord&>().pRecord == record.pRecord;
            },
            py::is_operator())
        .def("__hash__", [](const CPyRecord& record) { return std::hash<const void*>()(record.pRecord); })
        .def("__repr__", [](CPyRecord& record) {
            // Taking the repr of the id adds quotes and escapes, so an id with a line break still
            // shows on one line.
            return "<ktrandb.Record " + py::repr(py::str(RecordId(record))).cast<std::string>() +
                   " status=" + std::to_string(static_cast<int>(record.pRecord->GetRecordStatus())) + ">";
        });
}
