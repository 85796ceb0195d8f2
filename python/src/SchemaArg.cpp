/*
 * Turns what Python passes as a schema into a CSchema, and a CSchema back into a Python dict. A
 * path goes to the file loader, while a dict or a bare field list is written out as JSON text and
 * parsed from there. Overrides come last in either case, so they win over file values and defaults
 * alike. All of it handles Python objects and needs the interpreter lock.
 */
#include "SchemaArg.h"

#include <cstdint>

#include "DataFiles.h"
#include "Errors.h"

namespace py = pybind11;

namespace {

constexpr std::uint32_t g_dwDefaultApplicationType = 1;
constexpr bool g_bDefaultExclusion = true;

// Messages about a schema given as an object name it like this, where a
// file's name would stand.
constexpr const char* g_pszSource = "schema";

CSchema FromJsonForm(const py::dict& form)
{
    py::dict filled(form);
    if (!filled.contains("application_type"))
        filled["application_type"] = g_dwDefaultApplicationType;
    if (!filled.contains("exclusion"))
        filled["exclusion"] = g_bDefaultExclusion;
    // Going through text leaves one set of schema rules, the parser's. A value that json cannot
    // encode raises Python's own error here, before the parser runs.
    const std::string strText = py::module_::import("json").attr("dumps")(filled).cast<std::string>();
    return ParseSchema(strText, g_pszSource);
}

struct CFlagName {
    const char* pszName;
    std::uint32_t dwBit;
};

constexpr CFlagName g_aFlagNames[] = {
    {"mandatory", KFF_MANDATORY},
    {"no_compare", KFF_NO_COMPARE},
    {"default_filter", KFF_DEFAULT_FILTER},
};

// The attribute bits above the code. A flag whose bit lies within the code
// (mandatory's) is part of the code once read, and is given as such.
py::list FlagsOf(const CFieldDef& field)
{
    py::list flags;
    std::uint32_t dwOthers = field.dwFlags & ~KFF_CODE_MASK;
    for (const CFlagName& entry : g_aFlagNames)
        if ((dwOthers & entry.dwBit) != 0) {
            flags.append(entry.pszName);
            // Clearing each named bit leaves only unnamed ones for the number appended below, so
            // no bit is reported twice.
            dwOthers &= ~entry.dwBit;
        }
    // Bits without a name, as a schema file gives them: as a number.
    if (dwOthers != 0)
        flags.append(dwOthers);
    return flags;
}

} // namespace

py::dict SchemaToPython(const CSchema& schema)
{
    py::list fields;
    for (const CFieldDef& field : schema.fields) {
        py::dict entry;
        entry["id"] = field.strId;
        entry["name"] = field.strName;
        entry["type"] = FieldTypeName(field.eType);
        entry["code"] = field.dwFlags & KFF_CODE_MASK;
        py::list flags = FlagsOf(field);
        // A field with no bits set above its code gets no "flags" key at all.
        if (!flags.empty())
            entry["flags"] = flags;
        entry["display_order"] = field.wDisplayOrder;
        fields.append(entry);
    }
    py::dict form;
    form["application_type"] = schema.dwApplicationType;
    form["exclusion"] = schema.bExclusion;
    form["fields"] = fields;
    return form;
}

void ApplySchemaOverrides(CSchema& schema, py::handle appType, py::handle exclusion)
{
    if (!appType.is_none()) {
        // Python's bool is a subclass of int, so True would pass the int check alone and become
        // type 1.
        if (PyBool_Check(appType.ptr()) || !PyLong_Check(appType.ptr()))
            RaisePython(PyExc_TypeError, "application_type takes an int");
        const unsigned long long nType = PyLong_AsUnsignedLongLong(appType.ptr());
        // A negative or over-64-bit int sets an OverflowError, which is cleared so that only the
        // ValueError is raised. 4294967296 converts without error and is caught by the comparison.
        if (PyErr_Occurred() || nType > 0xFFFFFFFFull) {
            PyErr_Clear();
            RaisePython(PyExc_ValueError, "application_type takes an integer from 0 to 4294967295");
        }
        schema.dwApplicationType = static_cast<std::uint32_t>(nType);
    }
    if (!exclusion.is_none()) {
        // Only real bools pass: 0, 1 and other truthy or falsy objects are refused.
        if (!PyBool_Check(exclusion.ptr()))
            RaisePython(PyExc_TypeError, "exclusion takes True or False");
        schema.bExclusion = exclusion.ptr() == Py_True;
    }
}

CSchema SchemaFromPython(py::handle schema, py::handle appType, py::handle exclusion)
{
    CSchema result;
    if (PyUnicode_Check(schema.ptr()) || py::hasattr(schema, "__fspath__")) {
        result = LoadSchema(ReadablePath(schema, EPathKind::eSchemaFile));
    } else if (PyDict_Check(schema.ptr())) {
        result = FromJsonForm(py::reinterpret_borrow<py::dict>(schema));
    } else if (PyList_Check(schema.ptr()) || PyTuple_Check(schema.ptr())) {
        py::dict form;
        // The bare list becomes {"fields": [...]}, so both defaults apply to it; json writes a
        // tuple as an array too.
        form["fields"] = py::reinterpret_borrow<py::object>(schema);
        result = FromJsonForm(form);
    } else {
        RaisePython(PyExc_TypeError, std::string("a schema is a path to a schema file, its JSON form as a dict, "
                                                 "or its list of fields; got ") +
                                         Py_TYPE(schema.ptr())->tp_name);
    }
    ApplySchemaOverrides(result, appType, exclusion);
    return result;
}
