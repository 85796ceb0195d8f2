/*
 * Converts a Python row into a CRow, and a CRow into a database record. CRowReader looks up each
 * key through CFieldIndex, gathers the values by schema position and packs them into one string.
 * NewRecord and FillRecord then need only that CRow and the schema. The packed values carry no
 * field ids, so the schema used for filling must have the same fields in the same order as the one
 * used for reading.
 */
#include "Rows.h"

#include <cstring>

#include "CellText.h"
#include "Errors.h"
#include "ModuleLog.h"

namespace py = pybind11;

namespace {

// Enough for any schema a person writes; beyond it lookups hash the text.
constexpr size_t g_nRecentKeys = 64;

// Reads one row and is then spent, because Read moves m_row out. Schema, index and origin are kept
// by reference and must outlive the reader.
class CRowReader {
public:
    CRowReader(const CSchema& schema, CFieldIndex& index, const CValueOrigin& origin, CLoadedRecord* pLoaded)
        : m_schema(schema), m_index(index), m_origin(origin), m_values(schema.fields.size()), m_pLoaded(pLoaded)
    {
        if (m_pLoaded != nullptr)
            m_pLoaded->values.assign(schema.fields.size(), CLoadedValue());
    }

    CRow Read(py::handle row)
    {
        PyObject* pRow = row.ptr();
        // PyDict_Check accepts subclasses, so a ktrandb.Row is read here too.
        if (PyDict_Check(pRow)) {
            PyObject* pKey = nullptr;
            PyObject* pValue = nullptr;
            Py_ssize_t nPos = 0;
            while (PyDict_Next(pRow, &nPos, &pKey, &pValue))
                Cell(m_index.FindKey(pKey), pKey, pValue);
        } else if (PyUnicode_Check(pRow) || PyBytes_Check(pRow)) {
            // Strings and bytes are sequences as well: without this test "abc" would pass as a row
            // of three cells under a schema of three fields.
            NotARow(row);
        } else if (PyTuple_Check(pRow) || PyList_Check(pRow)) {
            Positional(row);
        } else if (py::hasattr(row, "keys")) {
            py::object items = py::reinterpret_steal<py::object>(PyMapping_Items(pRow));
            if (!items)
                throw py::error_already_set();
            for (py::handle item : items) {
                py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
                Cell(m_index.FindKey(pair[0]), pair[0].ptr(), pair[1].ptr());
            }
        } else if (PySequence_Check(pRow)) {
            Positional(row);
        } else {
            NotARow(row);
        }
        // Packing waits until the whole row is read, since dict keys come in any order and the
        // packed values must stand in schema order. A field the row leaves out is packed with its
        // initial value.
        m_row.PackValues(m_values);
        return std::move(m_row);
    }

private:
    [[noreturn]] void NotARow(py::handle row) const
    {
        RaisePython(PyExc_TypeError, m_origin.Prefix() +
                                         "a row is a dict keyed by field id or a tuple in schema order, got " +
                                         Py_TYPE(row.ptr())->tp_name);
    }

    // A positional row has no place for an id or a status, so both keep the defaults of a new
    // CRow.
    void Positional(py::handle row)
    {
        py::sequence cells = py::reinterpret_borrow<py::sequence>(row);
        const size_t nCells = cells.size();
        if (nCells != m_schema.fields.size())
            RaisePython(PyExc_ValueError, m_origin.Prefix() + "a tuple row holds one value per field (" +
                                              std::to_string(m_schema.fields.size()) + "), got " +
                                              std::to_string(nCells));
        for (size_t i = 0; i < nCells; ++i) {
            const py::object cell = cells[i];
            Value(i, cell.ptr());
        }
    }

    void Value(size_t nField, PyObject* pValue)
    {
        m_values[nField] = ValueFromPython(pValue, m_schema.fields[nField], m_origin);
        // LoadedValue looks at the converted value too, so m_values[nField] must be set before
        // this.
        if (m_pLoaded != nullptr)
            m_pLoaded->values[nField] = LoadedValue(nField, pValue);
    }

    // The value as a data file would have written it: cell text as given
    // (an empty one is no value, except the empty text of a string field),
    // a float as repr() gives it, any other object in its cell form.
    CLoadedValue LoadedValue(size_t nField, PyObject* pValue) const
    {
        CLoadedValue loaded;
        const CFieldValue& value = m_values[nField];
        if (PyUnicode_Check(pValue)) {
            loaded.strRaw = py::reinterpret_borrow<py::str>(pValue).cast<std::string>();
            loaded.bPresent = value.eKind != CFieldValue::eNone || m_schema.fields[nField].eType == KFT_STRING;
        } else if (PyFloat_Check(pValue) && value.eKind == CFieldValue::eDouble) {
            // As Python writes it, "2.0" rather than "2".
            loaded.strRaw = py::repr(pValue).cast<std::string>();
            loaded.bPresent = true;
        } else {
            loaded.strRaw = CellText(value, m_schema.fields[nField].eType);
            loaded.bPresent = value.eKind != CFieldValue::eNone;
        }
        return loaded;
    }

    // Places from 0 up are positions in the schema; the id and status columns have codes of their
    // own below 0. A key with another code is refused, not skipped.
    void Cell(int nPlace, PyObject* pKey, PyObject* pValue)
    {
        if (nPlace >= 0)
            Value(static_cast<size_t>(nPlace), pValue);
        else if (nPlace == CFieldIndex::g_nIdColumn)
            Id(pValue);
        else if (nPlace == CFieldIndex::g_nStatusColumn)
            Status(pValue);
        else
            ThrowNotFound(KERR_FIELD_NOT_FOUND,
                          m_origin.Prefix() + "no field " + py::repr(pKey).cast<std::string>() + " in the schema");
    }

    void Id(PyObject* pValue)
    {
        if (pValue == Py_None)
            return;
        m_row.strId = RecordIdFromPython(pValue, m_origin);
        // An empty id cell, as in a data file, asks for a generated id.
        m_row.bHasId = !m_row.strId.empty();
    }

    void Status(PyObject* pValue)
    {
        // Describing the status as an integer field lets ValueFromPython convert it by the rules
        // for integer cells. The static is built once, on first use.
        static const CFieldDef statusField = [] {
            CFieldDef field;
            field.strId = "_status";
            field.eType = KFT_INTEGER;
            return field;
        }();
        const CFieldValue value = ValueFromPython(pValue, statusField, m_origin);
        // nStatus is left alone here, and FillRecord sets no status while it is 0.
        if (value.eKind == CFieldValue::eNone)
            return;
        if (value.nValue < KRECSTATUS_1 || value.nValue > KRECSTATUS_4)
            RaisePython(PyExc_ValueError,
                        m_origin.Prefix() + "_status takes a record status from 1 to 4, got " + std::to_string(value.nValue));
        m_row.nStatus = value.nValue;
    }

    const CSchema& m_schema;
    CFieldIndex& m_index;
    const CValueOrigin& m_origin;
    std::vector<CFieldValue> m_values;
    CLoadedRecord* m_pLoaded;
    CRow m_row;
};

// The width written is that of the argument's type, so UnpackRaw must be called with a type of the
// same size.
template <class T>
void PackRaw(std::string& strOut, const T& value)
{
    strOut.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
T UnpackRaw(const std::string& strPacked, size_t& nPos)
{
    T value;
    // nPos can be any offset, so the bytes may not be aligned for T and have to be copied out.
    std::memcpy(&value, strPacked.data() + nPos, sizeof value);
    nPos += sizeof value;
    return value;
}

} // namespace

// emplace leaves an existing entry alone: a field id that occurs twice is found at its first
// place, and a schema field named "_id" takes precedence over the id column.
CFieldIndex::CFieldIndex(const CSchema& schema)
{
    for (size_t i = 0; i < schema.fields.size(); ++i)
        m_places.emplace(schema.fields[i].strId, static_cast<int>(i));
    m_places.emplace("_id", g_nIdColumn);
    m_places.emplace("_status", g_nStatusColumn);
}

int CFieldIndex::Find(const std::string& strId) const
{
    auto it = m_places.find(strId);
    return it == m_places.end() ? g_nUnknown : it->second;
}

// Compares key objects by address before hashing any text. The first 64 that reach the end are
// kept with their places, unknown ones included. Each is held by a reference, so its address
// cannot pass to another key. Equal text in another str object goes through Find and gets the same
// place.
int CFieldIndex::FindKey(py::handle key)
{
    for (const auto& recent : m_recentKeys)
        if (recent.first.ptr() == key.ptr())
            return recent.second;
    if (!PyUnicode_Check(key.ptr()))
        RaisePython(PyExc_TypeError, "row keys are field ids (str), got " + std::string(Py_TYPE(key.ptr())->tp_name));
    // A key that is no UTF-8 text (a lone surrogate) names no field.
    Py_ssize_t nLength = 0;
    const char* pch = PyUnicode_AsUTF8AndSize(key.ptr(), &nLength);
    if (pch == nullptr) {
        PyErr_Clear();
        return g_nUnknown;
    }
    const int nPlace = Find(std::string(pch, static_cast<size_t>(nLength)));
    if (m_recentKeys.size() < g_nRecentKeys)
        m_recentKeys.emplace_back(py::reinterpret_borrow<py::object>(key), nPlace);
    return nPlace;
}

// On failure the Python error stays set and strId is untouched; the caller must fetch or clear
// that error.
bool RecordIdText(py::handle id, std::string& strId)
{
    Py_ssize_t nLength = 0;
    const char* pch = PyUnicode_AsUTF8AndSize(id.ptr(), &nLength);
    if (pch == nullptr)
        return false;
    strId.assign(pch, static_cast<size_t>(nLength));
    return true;
}

std::string RecordIdFromPython(py::handle id, const CValueOrigin& origin)
{
    if (!PyUnicode_Check(id.ptr()))
        RaisePython(PyExc_TypeError, origin.Prefix() + "a record id is a str, got " + Py_TYPE(id.ptr())->tp_name);
    std::string strId;
    if (!RecordIdText(id, strId)) {
        // The encoder's own words say which character and where.
        py::error_already_set encoding;
        RaisePython(PyExc_ValueError, origin.Prefix() + "record id: " + py::str(encoding.value()).cast<std::string>());
    }
    // The database keeps zero-terminated ids.
    if (strId.find('\0') != std::string::npos)
        RaisePython(PyExc_ValueError, origin.Prefix() + "record id: cannot hold a NUL character");
    return strId;
}

// Lays the values end to end, each as a kind byte and its payload. eNone takes 1 byte, the integer
// 7 takes 1 + 4 = 5, and the text "abc" takes 1 + 4 + 3 = 8. The length stands before the bytes,
// so a zero byte inside them is kept.
void CRow::PackValues(const std::vector<CFieldValue>& values)
{
    strValues.clear();
    for (const CFieldValue& value : values) {
        strValues += static_cast<char>(value.eKind);
        switch (value.eKind) {
        case CFieldValue::eNone: break;
        case CFieldValue::eInteger:
        case CFieldValue::eBoolean: PackRaw(strValues, value.nValue); break;
        case CFieldValue::eDouble:
        case CFieldValue::eMoment:
        case CFieldValue::eSpan: PackRaw(strValues, value.dValue); break;
        case CFieldValue::eText:
        case CFieldValue::eBytes:
            PackRaw(strValues, static_cast<std::uint32_t>(value.strBytes.size()));
            strValues += value.strBytes;
            break;
        }
    }
}

// Reads the value at nPos and moves nPos to the next: after "abc" packed at 0 it stands at 8. The
// cases must mirror PackValues. nPos must stand on a kind byte, so a value is reached by unpacking
// those before it.
CFieldValue UnpackValue(const std::string& strPacked, size_t& nPos)
{
    CFieldValue value;
    value.eKind = static_cast<CFieldValue::EKind>(strPacked[nPos++]);
    switch (value.eKind) {
    case CFieldValue::eNone: break;
    case CFieldValue::eInteger:
    case CFieldValue::eBoolean: value.nValue = UnpackRaw<std::int32_t>(strPacked, nPos); break;
    case CFieldValue::eDouble:
    case CFieldValue::eMoment:
    case CFieldValue::eSpan: value.dValue = UnpackRaw<double>(strPacked, nPos); break;
    case CFieldValue::eText:
    case CFieldValue::eBytes: {
        const std::uint32_t nLength = UnpackRaw<std::uint32_t>(strPacked, nPos);
        value.strBytes.assign(strPacked, nPos, nLength);
        nPos += nLength;
        break;
    }
    }
    return value;
}

CRow RowFromPython(py::handle row, const CSchema& schema, CFieldIndex& index, const CValueOrigin& origin,
                   CLoadedRecord* pLoaded)
{
    return CRowReader(schema, index, origin, pLoaded).Read(row);
}

CKTranRec* NewRecord(CKTranDB& db, const CRow& row)
{
    // Comes before AddNew so that a refusal is reported with its own messages only.
    BeginModuleCall();
    CKTranRec* pRecord = nullptr;
    if (row.bHasId)
        CheckCall(db.AddNew(row.strId.c_str(), pRecord), "adding record", row.strId.c_str());
    else
        CheckCall(db.AddNew(pRecord), "adding a record");
    return pRecord;
}

// Starts no module call of its own, so a failure here reports the messages logged since the last
// BeginModuleCall.
void FillRecord(CKTranRec& record, const CSchema& schema, const CRow& row)
{
    if (row.nStatus != 0)
        record.SetRecordStatus(static_cast<KRECORDSTATUS>(row.nStatus));
    row.ForEachValue([&](size_t i, const CFieldValue& value) {
        CheckCall(StoreValue(record, schema.fields[i], value), "storing field", schema.fields[i].strId.c_str());
    });
}
