/*
 * Converts single field values between Python objects and the database's form. On the way in,
 * ValueFromPython runs a CConversion, which chooses by the object first (None, then str) and by
 * the field's type after that, and yields a CFieldValue that holds no Python reference. On the way
 * out, ValueToPython reads the record and builds a new Python object. Dates travel as a double
 * counting days from 30 December 1899, and spans as a double counting days. InitFieldValues must
 * have run before either direction handles a date, time or span.
 */
#include "FieldValue.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <datetime.h>

#include "recordfiles/Values.h"
#include "Errors.h"
#include "ModuleLog.h"
#include "kvUtil.h"

namespace py = pybind11;

namespace {

// The years the date class has calendar parts for.
constexpr int g_nFirstYear = 100;
constexpr int g_nLastYear = 9999;
constexpr long g_nSecondsPerDay = 86400;

// What each field type takes from Python besides None and cell text.
const char* PythonTypesOf(KFIELDTYPE eType)
{
    switch (eType) {
    case KFT_INTEGER: return "int";
    case KFT_FLOAT: return "float or int";
    case KFT_BOOLEAN: return "bool";
    case KFT_STRING: return "str";
    case KFT_DATE: return "datetime.date";
    case KFT_TIME: return "datetime.time";
    case KFT_DATETIME: return "datetime.datetime";
    case KFT_TIMESPAN: return "datetime.timedelta";
    case KFT_BINARY: return "bytes";
    default: return "nothing";
    }
}

// Lives for one conversion only: it borrows the object and refers to the caller's field and origin
// without copying them, so it must not outlast the call that made it.
class CConversion {
public:
    CConversion(py::handle obj, const CFieldDef& field, const CValueOrigin& origin)
        : m_obj(obj), m_field(field), m_origin(origin)
    {
    }

    // Every failure names the field: the conversion's own, and those that
    // Python raises on the way (an int too large for a float, a moment that
    // leaves the calendar when moved to UTC, text that is no UTF-8).
    CFieldValue Run()
    {
        try {
            return Converted();
        } catch (py::error_already_set& error) {
            // Fail and WrongType have already put the field into the text; renaming their errors
            // would name it twice.
            if (m_bNamed)
                throw;
            Rename(error);
        }
    }

private:
    CFieldValue Converted()
    {
        PyObject* pObj = m_obj.ptr();
        // Comes before the look at the field's type, so None means no value for a field of
        // whatever type.
        if (pObj == Py_None)
            return CFieldValue();
        if (PyUnicode_Check(pObj))
            return m_field.eType == KFT_STRING ? Text() : FromCell(Utf8());
        // A string field has no case of its own: its str objects have left above, so anything else
        // that reaches this point for it is a wrong type.
        switch (m_field.eType) {
        case KFT_INTEGER: return Integer();
        case KFT_FLOAT: return Double();
        case KFT_BOOLEAN: return Boolean();
        case KFT_DATE: return Date();
        case KFT_TIME: return Time();
        case KFT_DATETIME: return DateTime();
        case KFT_TIMESPAN: return Span();
        case KFT_BINARY: return Bytes();
        default: WrongType();
        }
    }

    // Raises Python's error again as one of the same kind whose words
    // start with the field's name, caused by the original. An exception of
    // a kind that may not take a message alone (raised by the object's own
    // methods) stays as it is, with the field in a note.
    [[noreturn]] void Rename(py::error_already_set& error) const
    {
        // A subclass is reported as its base kind. UnicodeEncodeError, for one, needs five
        // constructor arguments and could not be raised with a message alone.
        PyObject* pType = nullptr;
        if (error.matches(PyExc_OverflowError))
            pType = PyExc_OverflowError;
        else if (error.matches(PyExc_ValueError))
            pType = PyExc_ValueError;   // UnicodeEncodeError among them
        else if (error.matches(PyExc_TypeError))
            pType = PyExc_TypeError;
        if (pType == nullptr) {
            // Where exceptions have no add_note, the error goes on without the field's name.
            if (py::hasattr(error.value(), "add_note"))
                error.value().attr("add_note")("while reading " + Subject());
            throw std::move(error);
        }
        const std::string strWords = py::str(error.value()).cast<std::string>();
        // raise_from only sets the pending Python error, with the old one as its cause; the throw
        // below is what carries it through the C++ frames.
        py::raise_from(error, pType, (Subject() + ": " + strWords).c_str());
        throw py::error_already_set();
    }

    std::string Subject() const
    {
        return m_origin.Prefix() + "field '" + m_field.strId + "' (" + FieldTypeName(m_field.eType) + ")";
    }

    [[noreturn]] void WrongType() const
    {
        // The cell form is offered only to the other types, since for a string field a str is
        // already the value itself.
        const char* pszOthers = m_field.eType == KFT_STRING ? " or None" : ", None, or a str in its CSV cell form";
        // Set before the raise, because RaisePython does not return and Run looks at the flag in
        // its handler.
        m_bNamed = true;
        RaisePython(PyExc_TypeError, Subject() + " takes " + PythonTypesOf(m_field.eType) + pszOthers + "; got " +
                                         Py_TYPE(m_obj.ptr())->tp_name);
    }

    [[noreturn]] void Fail(PyObject* pType, const std::string& strProblem) const
    {
        m_bNamed = true;
        RaisePython(pType, Subject() + ": " + strProblem);
    }

    std::string Utf8() const
    {
        Py_ssize_t nLength = 0;
        // The bytes belong to the str object, hence the copy below. Taking the length along keeps
        // embedded NULs, which Text has to see in order to refuse them. A lone surrogate has no
        // UTF-8 form and fails here.
        const char* pch = PyUnicode_AsUTF8AndSize(m_obj.ptr(), &nLength);
        if (pch == nullptr)
            throw py::error_already_set();
        return std::string(pch, static_cast<size_t>(nLength));
    }

    static CFieldValue Make(CFieldValue::EKind eKind)
    {
        CFieldValue value;
        value.eKind = eKind;
        return value;
    }

    CFieldValue Text() const
    {
        CFieldValue value = Make(CFieldValue::eText);
        value.strBytes = Utf8();
        // The database keeps zero-terminated text.
        if (value.strBytes.find('\0') != std::string::npos)
            Fail(PyExc_ValueError, "text with a NUL character cannot be stored");
        return value;
    }

    // A str for a field of another type reads as the same text in a data
    // file would; an empty one, like an empty cell, is no value.
    CFieldValue FromCell(const std::string& strCell) const
    {
        CFieldValue value;
        // The untouched value is the same as the one None gives. An empty str for a string field
        // does not come this way: Text makes it an eText value with no bytes.
        if (strCell.empty())
            return value;
        if (!ParseValue(m_field.eType, strCell, value))
            Fail(PyExc_ValueError,
                 std::string("expected ") + ExpectedForm(m_field.eType) + ", got '" + ShownCell(strCell) + "'");
        return value;
    }

    long long WholeNumber() const
    {
        // Accepts whatever has __index__, such as the integer scalars of NumPy, and returns a new
        // reference, which the object takes over.
        py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(m_obj.ptr()));
        if (!number)
            throw py::error_already_set();
        int bOverflow = 0;
        const long long nValue = PyLong_AsLongLongAndOverflow(number.ptr(), &bOverflow);
        // -1 is also a valid result, so only a pending error tells failure from the number -1.
        if (nValue == -1 && PyErr_Occurred())
            throw py::error_already_set();
        // An overflow in either direction becomes the largest long long. That is outside the
        // ranges both callers accept, so they refuse it without a separate overflow signal.
        return bOverflow != 0 ? std::numeric_limits<long long>::max() : nValue;
    }

    bool IsWholeNumber() const
    {
        // bool is a subclass of int, so True counts as a whole number and is stored as 1 in an
        // integer field. Floats are kept out even if a subclass defines __index__, so 2.0 is not
        // taken for 2.
        return PyLong_Check(m_obj.ptr()) || (!PyFloat_Check(m_obj.ptr()) && PyIndex_Check(m_obj.ptr()));
    }

    CFieldValue Integer() const
    {
        if (!IsWholeNumber())
            WrongType();
        const long long nValue = WholeNumber();
        // Compared as long long before the cast narrows it: 2147483647 passes, 2147483648 is
        // refused.
        if (nValue < std::numeric_limits<std::int32_t>::min() || nValue > std::numeric_limits<std::int32_t>::max())
            Fail(PyExc_OverflowError, "the value does not fit in 32 bits");
        CFieldValue value = Make(CFieldValue::eInteger);
        value.nValue = static_cast<std::int32_t>(nValue);
        return value;
    }

    CFieldValue Double() const
    {
        PyNumberMethods* pNumber = Py_TYPE(m_obj.ptr())->tp_as_number;
        // Objects with __float__, such as decimal.Decimal, are accepted as well. The slot table is
        // null for types without number methods, so it is tested before it is read.
        if (!PyFloat_Check(m_obj.ptr()) && !IsWholeNumber() && (pNumber == nullptr || pNumber->nb_float == nullptr))
            WrongType();
        CFieldValue value = Make(CFieldValue::eDouble);
        value.dValue = PyFloat_AsDouble(m_obj.ptr());
        // As with whole numbers, -1.0 may be a real value and counts as a failure only with an
        // error pending.
        if (value.dValue == -1.0 && PyErr_Occurred())
            throw py::error_already_set();
        return value;
    }

    CFieldValue Boolean() const
    {
        CFieldValue value = Make(CFieldValue::eBoolean);
        if (PyBool_Check(m_obj.ptr())) {
            value.nValue = m_obj.ptr() == Py_True ? 1 : 0;
            return value;
        }
        if (!IsWholeNumber())
            WrongType();
        // Integers stand in for bool only as 0 and 1; a 2 is refused rather than read as true.
        const long long nValue = WholeNumber();
        if (nValue != 0 && nValue != 1)
            Fail(PyExc_ValueError, "expected True, False, 1 or 0, got " + std::to_string(nValue));
        value.nValue = static_cast<std::int32_t>(nValue);
        return value;
    }

    void CheckYear(int nYear) const
    {
        // Both limits are included: 100 and 9999 pass, 99 is refused.
        if (nYear < g_nFirstYear || nYear > g_nLastYear)
            Fail(PyExc_ValueError, "years from 100 to 9999 only, got " + std::to_string(nYear));
    }

    // A time of day with a zone has no one UTC time without a date.
    void CheckNaive(bool bHasZone) const
    {
        if (bHasZone)
            Fail(PyExc_ValueError, "a time of day with a time zone cannot be stored; give it without one");
    }

    // Seconds are the database's finest unit; the microseconds are dropped,
    // so that a value means what the same text in a data file means.
    CFieldValue Moment(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) const
    {
        CFieldValue value = Make(CFieldValue::eMoment);
        // The whole part counts days and the fraction is the time of day: 31 December 1899, 06:00
        // gives 1.25.
        value.dValue = COleDateTime(nYear, nMonth, nDay, nHour, nMinute, nSecond).m_dt;
        return value;
    }

    CFieldValue Date() const
    {
        PyObject* pObj = m_obj.ptr();
        // datetime is a subclass of date, so it would pass the first test and lose its time of day
        // without a word.
        if (!PyDate_Check(pObj) || PyDateTime_Check(pObj))
            WrongType();
        CheckYear(PyDateTime_GET_YEAR(pObj));
        return Moment(PyDateTime_GET_YEAR(pObj), PyDateTime_GET_MONTH(pObj), PyDateTime_GET_DAY(pObj), 0, 0, 0);
    }

    CFieldValue Time() const
    {
        // With day zero as the date only the fraction remains, so 06:00 is stored as 0.25.
        PyObject* pObj = m_obj.ptr();
        if (!PyTime_Check(pObj))
            WrongType();
        CheckNaive(reinterpret_cast<PyDateTime_Time*>(pObj)->hastzinfo && PyDateTime_TIME_GET_TZINFO(pObj) != Py_None);
        // A time of day is that time on the date class's day zero.
        return Moment(1899, 12, 30, PyDateTime_TIME_GET_HOUR(pObj), PyDateTime_TIME_GET_MINUTE(pObj),
                      PyDateTime_TIME_GET_SECOND(pObj));
    }

    CFieldValue DateTime() const
    {
        if (!PyDateTime_Check(m_obj.ptr()))
            WrongType();
        // A moment with a zone is kept in UTC, as a data file's "Z" or offset is.
        py::object moment = py::reinterpret_borrow<py::object>(m_obj);
        // A datetime without a zone skips this and is stored exactly as its parts read.
        if (reinterpret_cast<PyDateTime_DateTime*>(m_obj.ptr())->hastzinfo &&
            PyDateTime_DATE_GET_TZINFO(m_obj.ptr()) != Py_None)
            moment = moment.attr("astimezone")(py::module_::import("datetime").attr("timezone").attr("utc"));
        // Borrowed from moment, which may be a new object made by astimezone and so has to stay
        // alive while the parts are read.
        PyObject* pObj = moment.ptr();
        // Checked after the move to UTC, which can change the year: 1 January 100, 00:30 at +01:00
        // is 31 December 99, 23:30 in UTC, and is refused.
        CheckYear(PyDateTime_GET_YEAR(pObj));
        return Moment(PyDateTime_GET_YEAR(pObj), PyDateTime_GET_MONTH(pObj), PyDateTime_GET_DAY(pObj),
                      PyDateTime_DATE_GET_HOUR(pObj), PyDateTime_DATE_GET_MINUTE(pObj),
                      PyDateTime_DATE_GET_SECOND(pObj));
    }

    CFieldValue Span() const
    {
        PyObject* pObj = m_obj.ptr();
        if (!PyDelta_Check(pObj))
            WrongType();
        // Days may be negative; the seconds within the day never are.
        const int nSeconds = PyDateTime_DELTA_GET_SECONDS(pObj);
        // Python holds minus six hours as days -1 and seconds 64800. That makes -1 day plus 18
        // hours, stored as -0.25.
        CFieldValue value = Make(CFieldValue::eSpan);
        value.dValue = COleDateTimeSpan(PyDateTime_DELTA_GET_DAYS(pObj), nSeconds / 3600, nSeconds % 3600 / 60,
                                        nSeconds % 60).m_span;
        return value;
    }

    CFieldValue Bytes() const
    {
        // Takes any object with the buffer protocol, bytearray and memoryview among them, not just
        // bytes.
        if (!PyObject_CheckBuffer(m_obj.ptr()))
            WrongType();
        Py_buffer view;
        // PyBUF_SIMPLE asks for one contiguous block. A memoryview with a stride raises
        // BufferError here, which Rename passes on with a note.
        if (PyObject_GetBuffer(m_obj.ptr(), &view, PyBUF_SIMPLE) != 0)
            throw py::error_already_set();
        CFieldValue value = Make(CFieldValue::eBytes);
        const bool bTooLong = static_cast<unsigned long long>(view.len) > 0xFFFFFFFFull;
        if (!bTooLong)
            value.strBytes.assign(static_cast<const char*>(view.buf), static_cast<size_t>(view.len));
        // Released before Fail can throw, since an unreleased view keeps a bytearray from being
        // resized; the length test is remembered in bTooLong for that reason.
        PyBuffer_Release(&view);
        if (bTooLong)
            Fail(PyExc_ValueError, "a binary value holds at most 4 GiB");
        return value;
    }

    py::handle m_obj;
    const CFieldDef& m_field;
    const CValueOrigin& m_origin;
    mutable bool m_bNamed = false;   // the error being raised names the field already
};

py::object MomentToPython(KFIELDTYPE eType, double dDay)
{
    const COleDateTime dt(dDay);
    PyObject* pObj = nullptr;
    if (eType == KFT_DATE)
        pObj = PyDate_FromDate(dt.GetYear(), dt.GetMonth(), dt.GetDay());
    else if (eType == KFT_TIME)
        pObj = PyTime_FromTime(dt.GetHour(), dt.GetMinute(), dt.GetSecond(), 0);
    else
        pObj = PyDateTime_FromDateAndTime(dt.GetYear(), dt.GetMonth(), dt.GetDay(), dt.GetHour(), dt.GetMinute(),
                                          dt.GetSecond(), 0);
    // The constructors return null with a Python error set when the parts lie outside Python's
    // calendar.
    if (pObj == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::object>(pObj);
}

py::object SpanToPython(double dDays)
{
    // Rounds to the nearest second, because a fraction of a day is seldom exact in binary and
    // cutting it off could lose a second.
    const long long nSeconds = std::llround(dDays * g_nSecondsPerDay);
    long long nWholeDays = nSeconds / g_nSecondsPerDay;
    long long nRest = nSeconds % g_nSecondsPerDay;
    // C++ division rounds toward zero, while timedelta wants seconds from 0 to 86399. For -0.25
    // days, -21600 seconds give 0 days and rest -21600, which become -1 day and 64800 seconds.
    if (nRest < 0) {
        nRest += g_nSecondsPerDay;
        --nWholeDays;
    }
    PyObject* pObj = PyDelta_FromDSU(static_cast<int>(nWholeDays), static_cast<int>(nRest), 0);
    if (pObj == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::object>(pObj);
}

} // namespace

std::string CValueOrigin::Prefix() const
{
    if (nRow == 0)
        return std::string();
    // Without a list name, row 3 reads "rows, row 3: ".
    return std::string(pszList != nullptr ? pszList : "rows") + ", row " + std::to_string(nRow) + ": ";
}

void InitFieldValues()
{
    // Fills a pointer that datetime.h keeps separately for each source file. The date checks and
    // constructors above go through it, so another file's import would not serve them.
    PyDateTime_IMPORT;
    if (PyDateTimeAPI == nullptr)
        throw py::error_already_set();
}

CFieldValue ValueFromPython(py::handle obj, const CFieldDef& field, const CValueOrigin& origin)
{
    return CConversion(obj, field, origin).Run();
}

py::object ValueToPython(CKTranRec& record, const CFieldDef& field)
{
    KFIELDTYPE eType = field.eType;
    const tagKFIELD* pValue = nullptr;
    // Clears the thread's code and messages, so that a refusal below reports this read and not an
    // earlier one.
    BeginModuleCall();
    const KRETURNCODE eResult = record.GetField(field.strId.c_str(), eType, pValue);
    if (eResult == KRC_NODATA || pValue == nullptr)
        return py::none();
    // KRC_NODATA has to be answered before this, as CheckCall would throw for it.
    CheckCall(eResult, "reading field", field.strId.c_str());
    switch (eType) {
    case KFT_INTEGER: return py::int_(pValue->nValue);
    case KFT_FLOAT: return py::float_(pValue->dValue);
    case KFT_BOOLEAN: return py::bool_(pValue->bValue != 0);
    case KFT_STRING: {
        const char* psz = pValue->pszValue != nullptr ? pValue->pszValue : "";
        // Stored bytes that are not UTF-8 do not raise: each becomes a lone surrogate, so byte
        // 0xE9 reads as U+DCE9.
        PyObject* pObj = PyUnicode_DecodeUTF8(psz, static_cast<Py_ssize_t>(std::strlen(psz)), "surrogateescape");
        if (pObj == nullptr)
            throw py::error_already_set();
        return py::reinterpret_steal<py::object>(pObj);
    }
    case KFT_DATE:
    case KFT_TIME:
    case KFT_DATETIME:
        // KDATE_NONE marks a missing date within the value itself, so it is tested before the
        // number is taken for a day.
        return pValue->dtValue == KDATE_NONE ? py::none() : MomentToPython(eType, pValue->dtValue);
    case KFT_TIMESPAN: return pValue->dtValue == KDATE_NONE ? py::none() : SpanToPython(pValue->dtValue);
    case KFT_BINARY: {
        if (pValue->pbValue == nullptr)
            return py::bytes("");
        // The data starts after a 32-bit prefix, which is skipped below and is not part of the
        // length passed on. py::bytes copies the data, so the result does not depend on the
        // record.
        const size_t nLength = GetKestBinarySize(pValue->pbValue);
        return py::bytes(reinterpret_cast<const char*>(pValue->pbValue + sizeof(std::uint32_t)), nLength);
    }
    default: return py::none();
    }
}
