// The one reading of a value's text by field type, and the store of what
// it reads: each text form gives the value it names (or nothing at all),
// and the value reaches the record as that type's value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvUtil.h"
#include "recordfiles/Load.h"
#include "recordfiles/Values.h"

namespace {

// Runs a table of text forms through ParseValue and compares each result with the row's expected
// value. An accepted value then goes through StoreValue into a new record, and ReadBack turns what
// GetField returns into a CFieldValue, so one ExpectValue checks both ends against the same row.
// The second test covers type numbers without a text form, and storing a value that holds nothing.
// Each schema field has its type's name as its id, which is how a table row finds its field.
const char* const g_pszSchema = R"({
  "application_type": 1,
  "exclusion": false,
  "fields": [
    { "id": "integer", "type": "integer", "code": 100 },
    { "id": "float", "type": "float", "code": 101 },
    { "id": "boolean", "type": "boolean", "code": 102 },
    { "id": "string", "type": "string", "code": 103 },
    { "id": "date", "type": "date", "code": 104 },
    { "id": "time", "type": "time", "code": 105 },
    { "id": "datetime", "type": "datetime", "code": 106 },
    { "id": "timespan", "type": "timespan", "code": 107 },
    { "id": "binary", "type": "binary", "code": 108 }
  ]
})";

// One row of the table. ExpectValue compares every value member, so the members that a kind
// doesn't use must stay 0 or empty here.
struct CValueCase {
    const char* pszField;   // the schema's field of that type
    std::string strText;
    bool bParses;
    CFieldValue::EKind eKind;
    // Not looked at when bParses is false, because the test moves on before comparing values.
    std::int32_t nValue;
    // Holds floats, and also moments and time spans, both as a count of days.
    double dValue;
    std::string strBytes;
};

// Gives a moment as COleDateTime counts it: days since 1899-12-30, with the time of day as the
// fraction. A time alone therefore falls on that day, and 10:30 gives 10.5 / 24 = 0.4375.
double Day(int nYear, int nMonth, int nDay, int nHour = 0, int nMinute = 0, int nSecond = 0)
{
    return COleDateTime(nYear, nMonth, nDay, nHour, nMinute, nSecond).m_dt;
}

const CFieldValue::EKind eNo = CFieldValue::eNone;

const std::vector<CValueCase>& ValueCases()
{
    // The smallest integer is written as -2147483647 - 1 because the literal 2147483648 doesn't
    // fit a 32-bit int before the minus is applied. The byte strings pass their length, since a
    // string built from a plain literal would end at the first zero byte. The zoned datetime
    // expects UTC: 10:30 at +01:00 is 9:30.
    static const std::vector<CValueCase> s_cases = {
        {"integer", "-2147483648", true, CFieldValue::eInteger, -2147483647 - 1, 0, ""},
        {"integer", "+42", true, CFieldValue::eInteger, 42, 0, ""},
        {"integer", "2147483648", false, eNo, 0, 0, ""},
        {"integer", " 1", false, eNo, 0, 0, ""},
        {"integer", "", false, eNo, 0, 0, ""},
        {"float", "-1.5e3", true, CFieldValue::eDouble, 0, -1500.0, ""},
        {"float", "1e400", false, eNo, 0, 0, ""},
        {"float", "nan", false, eNo, 0, 0, ""},
        {"boolean", "TRUE", true, CFieldValue::eBoolean, 1, 0, ""},
        {"boolean", "0", true, CFieldValue::eBoolean, 0, 0, ""},
        {"boolean", "yes", false, eNo, 0, 0, ""},
        {"string", "", true, CFieldValue::eText, 0, 0, ""},
        {"string", " Ana, not trimmed ", true, CFieldValue::eText, 0, 0, " Ana, not trimmed "},
        {"date", "2024-02-29", true, CFieldValue::eMoment, 0, Day(2024, 2, 29), ""},
        {"date", "2023-02-29", false, eNo, 0, 0, ""},
        {"date", "2024-02-29 10:00:00", false, eNo, 0, 0, ""},
        {"time", "10:30", true, CFieldValue::eMoment, 0, Day(1899, 12, 30, 10, 30), ""},
        {"time", "24:00:00", false, eNo, 0, 0, ""},
        {"datetime", "2026-12-22 10:30:05", true, CFieldValue::eMoment, 0, Day(2026, 12, 22, 10, 30, 5), ""},
        {"datetime", "2026-12-22T10:30:00+01:00", true, CFieldValue::eMoment, 0, Day(2026, 12, 22, 9, 30), ""},
        {"datetime", "2026-12-22", false, eNo, 0, 0, ""},
        {"timespan", "1:02:03:04", true, CFieldValue::eSpan, 0, COleDateTimeSpan(1, 2, 3, 4).GetTotalDays(), ""},
        {"timespan", "02:03:04", false, eNo, 0, 0, ""},
        {"binary", "AAEC", true, CFieldValue::eBytes, 0, 0, std::string("\0\1\2", 3)},
        {"binary", "AAE", false, eNo, 0, 0, ""},
        {"binary", "AAE=", true, CFieldValue::eBytes, 0, 0, std::string("\0\1", 2)},
        {"binary", "AAF=", false, eNo, 0, 0, ""},
    };
    return s_cases;
}

// The value the record holds in the field, in the parsed value's terms.
CFieldValue ReadBack(CKTranRec& record, const CFieldDef& field, CFieldValue::EKind eKind)
{
    // A copy, because the type is compared again after GetField; a type other than the field's
    // counts as no value.
    KFIELDTYPE eType = field.eType;
    const tagKFIELD* pValue = nullptr;
    CFieldValue value;
    // A failed read returns the value as constructed, so the caller's comparison reports it and no
    // null pointer is followed.
    if (record.GetField(field.strId.c_str(), eType, pValue) != KRC_OK || pValue == nullptr || eType != field.eType)
        return value;
    // The kind comes from the caller and selects which member of the record's field is read below.
    value.eKind = eKind;
    switch (eKind) {
    case CFieldValue::eInteger: value.nValue = pValue->nValue; break;
    // Booleans share nValue with integers, as 0 or 1, to match the table.
    case CFieldValue::eBoolean: value.nValue = pValue->bValue; break;
    case CFieldValue::eDouble: value.dValue = pValue->dValue; break;
    case CFieldValue::eMoment:
    case CFieldValue::eSpan: value.dValue = pValue->dtValue; break;
    case CFieldValue::eText: value.strBytes = pValue->pszValue; break;
    case CFieldValue::eBytes:
        // The bytes start after a 32-bit size. Passing the length explicitly keeps zero bytes,
        // which the binary rows contain.
        value.strBytes.assign(reinterpret_cast<const char*>(pValue->pbValue + sizeof(std::uint32_t)),
                              GetKestBinarySize(pValue->pbValue));
        break;
    case CFieldValue::eNone: break;
    }
    return value;
}

// Compares all members, not just the one the kind uses, so a value that lands in the wrong member
// fails too. EXPECT rather than ASSERT lets one run show every difference.
void ExpectValue(const CFieldValue& value, const CValueCase& test)
{
    EXPECT_EQ(value.eKind, test.eKind);
    EXPECT_EQ(value.nValue, test.nValue);
    EXPECT_DOUBLE_EQ(value.dValue, test.dValue);
    EXPECT_EQ(value.strBytes, test.strBytes);
}

TEST(FieldValue, EachTextFormReadsAsItsValueAndIsStoredAsIt)
{
    const CSchema schema = ParseSchema(g_pszSchema, "schema");
    CDatabase db(schema);
    for (const CValueCase& test : ValueCases()) {
        SCOPED_TRACE(std::string(test.pszField) + " '" + test.strText + "'");
        // Find's result is used unchecked, so pszField must be one of the ids in g_pszSchema.
        const CFieldDef& field = *schema.Find(test.pszField);
        CFieldValue value;
        // ASSERT ends the whole test at the first row with the wrong verdict, since value would
        // mean nothing in the steps after it.
        ASSERT_EQ(ParseValue(field.eType, test.strText, value), test.bParses);
        if (!test.bParses)
            continue;
        ExpectValue(value, test);

        // Each accepted row gets its own record, so a value left by an earlier row can't be read
        // back by mistake.
        CKTranRec* pRecord = nullptr;
        ASSERT_EQ(db.Db().AddNew(pRecord), KRC_OK);
        bool bBlockFailed = false;
        ASSERT_EQ(StoreValue(*pRecord, field, value, &bBlockFailed), KRC_OK);
        EXPECT_FALSE(bBlockFailed);
        ExpectValue(ReadBack(*pRecord, field, value.eKind), test);
    }
}

TEST(FieldValue, NoValueAndTypesWithoutATextForm)
{
    const CSchema schema = ParseSchema(g_pszSchema, "schema");
    CFieldValue value;
    // "1" is good integer text, so it is the type number that causes the refusal here, not the
    // text.
    EXPECT_FALSE(ParseValue(static_cast<KFIELDTYPE>(0), "1", value));
    EXPECT_FALSE(ParseValue(static_cast<KFIELDTYPE>(KFT_BINARY + 1), "1", value));

    // No value leaves the field without one.
    CDatabase db(schema);
    // One record serves all fields, because nothing stored in the loop should leave a value
    // behind.
    CKTranRec* pRecord = nullptr;
    ASSERT_EQ(db.Db().AddNew(pRecord), KRC_OK);
    for (const CFieldDef& field : schema.fields) {
        SCOPED_TRACE(field.strId);
        ASSERT_EQ(StoreValue(*pRecord, field, CFieldValue()), KRC_OK);
        KFIELDTYPE eType = field.eType;
        const tagKFIELD* pValue = nullptr;
        // KRC_NODATA is asked for by name, so that a read failing for another reason doesn't pass
        // as an empty field.
        EXPECT_EQ(pRecord->GetField(field.strId.c_str(), eType, pValue), KRC_NODATA);
    }
}

} // namespace
