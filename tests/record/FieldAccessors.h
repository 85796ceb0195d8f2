// Every getter and setter of a record behind one signature, so that tests
// can run the same case through all of them. Getters check that a call
// which does not succeed leaves their argument as it was.
#ifndef KTRAN_TEST_FIELDACCESSORS_H
#define KTRAN_TEST_FIELDACCESSORS_H

#include <gtest/gtest.h>

#include <vector>

#include "KTranDB.h"

namespace FieldAccess {

// eType is the type argument of the generic and date setters (ignored by
// the others).
using Run = KRETURNCODE (*)(CKTranRec& rec, const char* pszFieldId, KFIELDTYPE eType);

// Wraps the record's SetField and GetField overloads in functions of one shape and lists them in
// All() with name, kind and accepted field types. A test walks the list, calls pfnRun and compares
// the return code and log text, taking the expected text for the kind from CorruptMessage or
// MismatchMessage. Getter wrappers load a sentinel and check it after a call that did not return
// KRC_OK; setter wrappers store fixed samples. String and block samples sit in static storage, so
// pointers to them stay valid after a wrapper returns.
enum Kind { kGenericGetter, kTypedGetter, kSetter };

struct Accessor {
    const char* pszName;
    Run pfnRun;
    Kind eKind;
    // Empty for the generic and date setters, whose outcome depends on the type argument; a test
    // must work out their result separately and not read the empty list as a refusal.
    std::vector<KFIELDTYPE> accepted;   // field types it works on
};

// Four little-endian length bytes giving 3, then three bytes of content. The array is static, so
// each call returns the same address and callers may compare pointers.
inline const unsigned char* SampleBlock()
{
    static const unsigned char abBlock[] = {3, 0, 0, 0, 'a', 'b', 'c'};
    return abBlock;
}

// Fills the member that fits eType. Types other than string, block, integer and boolean get
// 45000.5, and so do numbers outside the enum, such as 42. String and block cells point at static
// data, so the cell owns nothing and must not be freed.
inline tagKFIELD SampleCell(KFIELDTYPE eType)
{
    tagKFIELD cell;
    cell.dValue = 0;
    if (eType == KFT_STRING)
        cell.pszValue = "text";
    else if (eType == KFT_BINARY)
        cell.pbValue = SampleBlock();
    else if (eType == KFT_INTEGER || eType == KFT_BOOLEAN)
        cell.nValue = 1;
    else
        cell.dValue = 45000.5;
    return cell;
}

// T selects the GetField overload. The sentinel is checked after KRC_NODATA as well as after
// KRC_ERROR. For pointer types the comparison is by address, so a getter that returned equal text
// from elsewhere would still be caught.
template <class T>
KRETURNCODE GetTyped(CKTranRec& rec, const char* pszFieldId, T sentinel)
{
    T value = sentinel;
    const KRETURNCODE rc = rec.GetField(pszFieldId, value);
    if (rc != KRC_OK) {
        EXPECT_TRUE(value == sentinel) << "a getter that fails wrote its argument";
    }
    return rc;
}

// Any result but KRC_OK must leave eType at 77. The pointer differs by result: KRC_ERROR leaves it
// on the marker, while KRC_NODATA sets it to null, so a field without a value can be told from a
// failed access.
inline KRETURNCODE GetGeneric(CKTranRec& rec, const char* pszFieldId, KFIELDTYPE)
{
    static const tagKFIELD marker = SampleCell(KFT_FLOAT);
    KFIELDTYPE eType = static_cast<KFIELDTYPE>(77);
    const tagKFIELD* pValue = &marker;
    const KRETURNCODE rc = rec.GetField(pszFieldId, eType, pValue);
    if (rc != KRC_OK) {
        EXPECT_EQ(eType, 77);
    }
    if (rc == KRC_ERROR) {
        EXPECT_EQ(pValue, &marker);
    }
    if (rc == KRC_NODATA) {
        EXPECT_EQ(pValue, nullptr);
    }
    return rc;
}

inline KRETURNCODE GetInt(CKTranRec& r, const char* id, KFIELDTYPE) { return GetTyped<int>(r, id, -77); }
inline KRETURNCODE GetDouble(CKTranRec& r, const char* id, KFIELDTYPE) { return GetTyped<double>(r, id, -7.5); }
inline KRETURNCODE GetBool(CKTranRec& r, const char* id, KFIELDTYPE)
{
    // 0xAB is neither 0 nor 1, so a normal boolean written by mistake cannot pass for the
    // sentinel.
    return GetTyped<unsigned char>(r, id, 0xAB);
}
inline KRETURNCODE GetDate(CKTranRec& r, const char* id, KFIELDTYPE)
{
    return GetTyped<COleDateTime>(r, id, COleDateTime(-77.0));
}
// Does the work of GetTyped by hand, comparing the day count in m_span instead of the span
// objects.
inline KRETURNCODE GetSpan(CKTranRec& r, const char* id, KFIELDTYPE)
{
    COleDateTimeSpan value(-77.0);
    const KRETURNCODE rc = r.GetField(id, value);
    if (rc != KRC_OK) {
        EXPECT_EQ(value.m_span, -77.0);
    }
    return rc;
}
inline KRETURNCODE GetString(CKTranRec& r, const char* id, KFIELDTYPE)
{
    return GetTyped<const char*>(r, id, "sentinel");
}
inline KRETURNCODE GetBinary(CKTranRec& r, const char* id, KFIELDTYPE)
{
    return GetTyped<const unsigned char*>(r, id, SampleBlock());
}

// The call and the sample cell get the same type, so the cell fits its type argument even where
// the field does not.
inline KRETURNCODE SetGeneric(CKTranRec& r, const char* id, KFIELDTYPE t) { return r.SetField(id, t, SampleCell(t)); }
inline KRETURNCODE SetInt(CKTranRec& r, const char* id, KFIELDTYPE) { return r.SetField(id, 7); }
inline KRETURNCODE SetDouble(CKTranRec& r, const char* id, KFIELDTYPE) { return r.SetField(id, 7.5); }
inline KRETURNCODE SetBool(CKTranRec& r, const char* id, KFIELDTYPE)
{
    // The cast picks the boolean overload; a plain 1 would go to the int overload, as in SetInt.
    return r.SetField(id, static_cast<unsigned char>(1));
}
inline KRETURNCODE SetDate(CKTranRec& r, const char* id, KFIELDTYPE t)
{
    return r.SetField(id, COleDateTime(45000.5), t);
}
inline KRETURNCODE SetSpan(CKTranRec& r, const char* id, KFIELDTYPE) { return r.SetField(id, COleDateTimeSpan(1.5)); }
inline KRETURNCODE SetString(CKTranRec& r, const char* id, KFIELDTYPE)
{
    return r.SetField(id, static_cast<const char*>("text"));
}
inline KRETURNCODE SetBinary(CKTranRec& r, const char* id, KFIELDTYPE) { return r.SetField(id, SampleBlock()); }

// The generic and date setters take their type from the case; the
// acceptance lists say which field types each accessor works on.
inline const std::vector<Accessor>& All()
{
    // Built on the first call and shared from then on, so references to entries stay valid for the
    // rest of the run.
    static const std::vector<Accessor> accessors = {
        {"generic getter", GetGeneric, kGenericGetter,
         {KFT_INTEGER, KFT_FLOAT, KFT_BOOLEAN, KFT_STRING, KFT_DATE, KFT_TIME, KFT_DATETIME, KFT_TIMESPAN,
          KFT_BINARY, static_cast<KFIELDTYPE>(42)}},
        {"int getter", GetInt, kTypedGetter, {KFT_INTEGER}},
        {"double getter", GetDouble, kTypedGetter, {KFT_FLOAT}},
        {"bool getter", GetBool, kTypedGetter, {KFT_BOOLEAN}},
        {"date getter", GetDate, kTypedGetter, {KFT_DATE, KFT_TIME, KFT_DATETIME}},
        {"span getter", GetSpan, kTypedGetter, {KFT_TIMESPAN}},
        {"string getter", GetString, kTypedGetter, {KFT_STRING}},
        {"binary getter", GetBinary, kTypedGetter, {KFT_BINARY}},
        {"generic setter", SetGeneric, kSetter, {}},   // follows its type argument
        {"int setter", SetInt, kSetter, {KFT_INTEGER}},
        {"double setter", SetDouble, kSetter, {KFT_FLOAT}},
        {"bool setter", SetBool, kSetter, {KFT_BOOLEAN}},
        {"date setter", SetDate, kSetter, {}},         // follows its type argument
        {"span setter", SetSpan, kSetter, {KFT_TIMESPAN}},
        {"string setter", SetString, kSetter, {KFT_STRING}},
        {"binary setter", SetBinary, kSetter, {KFT_BINARY}},
    };
    return accessors;
}

// The message each kind gives for a slot outside the value array.
inline const char* CorruptMessage(Kind eKind)
{
    switch (eKind) {
    case kGenericGetter: return "CKTranRec::GetField : Database is corrupt\n";
    case kTypedGetter: return "CKTranRec::GetFieldPtr : Database is corrupt\n";
    case kSetter: break;
    }
    // Log texts are compared in full, so it matters that this one has no newline at the end while
    // the getter texts do.
    return "CKTranRec::GetFieldTemplate : Database is corrupt";
}

inline const char* MismatchMessage(Kind eKind)
{
    // The generic getter would fall under the second text, but its list in All() holds all nine
    // field types and even 42.
    return eKind == kSetter ? "CKTranRec::GetFieldTemplate : Field types does not match\n"
                            : "CKTranRec::GetFieldPtr : Field types does not match\n";
}

}  // namespace FieldAccess

#endif
