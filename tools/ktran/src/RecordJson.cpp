/*
 * Writes one loaded record as a line of JSON, and works out the text key that orders records by
 * date. SortKeyOf finds the date and time fields by their field codes, parses their values and
 * formats the moment; its result is meant to be passed to RecordJsonLine, which leaves an empty
 * key out. Values are matched to fields by index, so record.values needs an entry for each schema
 * field that is looked at.
 */
#include "RecordJson.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "recordfiles/Values.h"

namespace {

using COrderedJson = nlohmann::ordered_json;
// The largest size_t, which no field index reaches, stands for a field that was not found.
constexpr size_t g_nNoField = static_cast<size_t>(-1);

// Text that does not parse as its field's type is not an error: it falls through to the last line
// and is written as a JSON string, like the types with no JSON form of their own.
COrderedJson JsonOf(const CFieldDef& field, const CLoadedValue& value)
{
    if (!value.bPresent)
        return nullptr;
    std::int32_t nValue = 0;
    double dValue = 0;
    unsigned char bValue = 0;
    if (field.eType == KFT_INTEGER && ParseInteger(value.strRaw, nValue))
        return nValue;
    if (field.eType == KFT_FLOAT && ParseDecimal(value.strRaw, dValue))
        return dValue;
    if (field.eType == KFT_BOOLEAN && ParseBoolean(value.strRaw, bValue))
        return bValue != 0;
    return value.strRaw;
}

// The moment of a date, time or date-and-time value; 1899-12-30 00:00 (day
// 0) for none, as the database counts a record without a date.
COleDateTime MomentOf(const CFieldDef& field, const CLoadedValue& value)
{
    COleDateTime dtValue(0.0);
    if (!value.bPresent)
        return dtValue;
    COleDateTime dtParsed;
    const bool bParsed = field.eType == KFT_DATE   ? ParseDate(value.strRaw, dtParsed)
                         : field.eType == KFT_TIME ? ParseTime(value.strRaw, dtParsed)
                                                   : ParseDateTime(value.strRaw, dtParsed);
    // A value that is present but does not parse counts as day 0 too.
    return bParsed ? dtParsed : dtValue;
}

// Zero padding gives each part a fixed width, so for four-digit years comparing the keys as text
// puts them in time order.
std::string Formatted(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    char sz[32];
    std::snprintf(sz, sizeof sz, "%04d-%02d-%02d %02d:%02d:%02d", nYear, nMonth, nDay, nHour, nMinute, nSecond);
    return sz;
}

std::string Formatted(const COleDateTime& dt)
{
    return Formatted(dt.GetYear(), dt.GetMonth(), dt.GetDay(), dt.GetHour(), dt.GetMinute(), dt.GetSecond());
}

// Application type 2: the date field of code 8 and the time field of code
// 9; the search in schema order stops once both were seen, the last of
// each seen before then counts.
void FindDateAndTime(const CSchema& schema, size_t& nDate, size_t& nTime)
{
    // Fields with codes 8, 8, 9 give date 1 and time 2; codes 8, 9, 8 give date 0 and time 1, as
    // the search has stopped before the third.
    nDate = nTime = g_nNoField;
    for (size_t nField = 0; nField < schema.fields.size() && (nDate == g_nNoField || nTime == g_nNoField); ++nField) {
        if (FieldCode(schema.fields[nField]) == 8)
            nDate = nField;
        else if (FieldCode(schema.fields[nField]) == 9)
            nTime = nField;
    }
}

// Application type 3: the first field of code 11, else the first of code 8.
size_t FindEventDate(const CSchema& schema)
{
    // The codes form the outer loop, so a field of code 11 wins even when one of code 8 stands
    // before it.
    for (std::uint16_t wCode : {11, 8})
        for (size_t nField = 0; nField < schema.fields.size(); ++nField)
            if (FieldCode(schema.fields[nField]) == wCode)
                return nField;
    return g_nNoField;
}

} // namespace

std::string SortKeyOf(const CSchema& schema, const CLoadedRecord& record)
{
    if (schema.dwApplicationType == 3) {
        const size_t nDate = FindEventDate(schema);
        return nDate == g_nNoField ? std::string()
                                   : Formatted(MomentOf(schema.fields[nDate], record.values[nDate]));
    }
    if (schema.dwApplicationType != 2)
        return std::string();
    size_t nDate = 0, nTime = 0;
    FindDateAndTime(schema, nDate, nTime);
    if (nDate == g_nNoField)
        return std::string();
    const COleDateTime dtDate = MomentOf(schema.fields[nDate], record.values[nDate]);
    // Without a time value the key keeps the time of day that the date value itself carries.
    if (nTime == g_nNoField || !record.values[nTime].bPresent)
        return Formatted(dtDate);
    const COleDateTime dtTime = MomentOf(schema.fields[nTime], record.values[nTime]);
    return Formatted(dtDate.GetYear(), dtDate.GetMonth(), dtDate.GetDay(), dtTime.GetHour(), dtTime.GetMinute(),
                     dtTime.GetSecond());
}

std::string RecordJsonLine(const CSchema& schema, const CLoadedRecord& record, const std::string& strSortKey,
                           int nFields)
{
    COrderedJson object;
    object["id"] = record.strId;
    object["status"] = record.nStatus;
    if (!strSortKey.empty())
        object["sort_key"] = strSortKey;
    // Starts as an object because a default JSON value is null: with nFields 0 the line then shows
    // {} and not null.
    COrderedJson values = COrderedJson::object();
    for (size_t nField = 0; nField < schema.fields.size() && (nFields < 0 || nField < static_cast<size_t>(nFields));
         ++nField)
        values[schema.fields[nField].strId] = JsonOf(schema.fields[nField], record.values[nField]);
    object["values"] = values;
    return object.dump(-1, ' ', false, COrderedJson::error_handler_t::replace) + "\n";
}
