#include "recordfiles/Schema.h"

#include <nlohmann/json.hpp>

#include "KMatchRules.h"

namespace {

constexpr bool AlwaysExcluded(std::uint16_t wCode)
{
    for (std::uint16_t wExcluded : g_awAlwaysExcludedCodes)
        if (wExcluded == wCode)
            return true;
    return false;
}

// Revision and time stamps say when a copy was written, not what it holds,
// so they take codes the database never compares while exclusion is on.
constexpr std::uint16_t g_wModifiedCode = 7;
constexpr std::uint16_t g_wStampCode = 6;
static_assert(AlwaysExcluded(g_wModifiedCode) && AlwaysExcluded(g_wStampCode),
              "the built-in schemas would compare their time stamps");

CFieldDef Field(const char* pszId, const char* pszName, KFIELDTYPE eType, std::uint32_t dwFlags)
{
    CFieldDef field;
    field.strId = pszId;
    field.strName = pszName;
    field.eType = eType;
    field.dwFlags = dwFlags;
    return field;
}

CSchema Numbered(CSchema schema)
{
    for (size_t i = 0; i < schema.fields.size(); ++i)
        schema.fields[i].wDisplayOrder = static_cast<std::uint16_t>(i);
    return schema;
}

} // namespace

CSchema VcardSchema()
{
    // Names and e-mail addresses decide. The others are often written
    // differently by two programs (phone formats, a missing ORG), and a
    // birthday or revision that one side lacks would stop a pair.
    CSchema schema;
    schema.dwApplicationType = 1;
    schema.bExclusion = true;
    schema.fields = {
        Field("fn", "Full name", KFT_STRING, 100),
        Field("n", "Name", KFT_STRING, 101 | KFF_NO_COMPARE),
        Field("email", "E-mail", KFT_STRING, 102),
        Field("tel", "Phone", KFT_STRING, 103 | KFF_NO_COMPARE),
        Field("org", "Organisation", KFT_STRING, 104 | KFF_NO_COMPARE),
        Field("bday", "Birthday", KFT_DATE, 105 | KFF_NO_COMPARE),
        Field("rev", "Revised", KFT_DATETIME, g_wModifiedCode),
        // What a sync carries beside them, never compared: shown by diff.
        // Several values of one property are one per line, in file order.
        Field("more_email", "More e-mail", KFT_STRING, 106 | KFF_NO_COMPARE),
        Field("more_tel", "More phones", KFT_STRING, 107 | KFF_NO_COMPARE),
        Field("title", "Title", KFT_STRING, 108 | KFF_NO_COMPARE),
        Field("adr", "Address", KFT_STRING, 109 | KFF_NO_COMPARE),
        Field("url", "Web address", KFT_STRING, 110 | KFF_NO_COMPARE),
        Field("categories", "Categories", KFT_STRING, 111 | KFF_NO_COMPARE),
        Field("note", "Note", KFT_STRING, 112 | KFF_NO_COMPARE),
    };
    return Numbered(schema);
}

CSchema IcalSchema()
{
    // The summary is the event's subject: two events without one are never
    // taken for the same event.
    CSchema schema;
    schema.dwApplicationType = 2;
    schema.bExclusion = true;
    schema.fields = {
        Field("summary", "Summary", KFT_STRING, g_wSubjectCode),
        Field("start_date", "Start date", KFT_DATE, 8 | KFF_DEFAULT_FILTER),
        Field("start_time", "Start time", KFT_TIME, 9),
        Field("location", "Location", KFT_STRING, 712 | KFF_NO_COMPARE),
        Field("last_modified", "Last modified", KFT_DATETIME, g_wModifiedCode),
        Field("dtstamp", "Time stamp", KFT_DATETIME, g_wStampCode),
        // What a sync carries beside them, never compared: shown by diff.
        Field("end", "End", KFT_STRING, 713 | KFF_NO_COMPARE),
        Field("duration", "Duration", KFT_STRING, 714 | KFF_NO_COMPARE),
        Field("rrule", "Recurrence rule", KFT_STRING, 715 | KFF_NO_COMPARE),
        Field("status", "Status", KFT_STRING, 716 | KFF_NO_COMPARE),
        Field("description", "Description", KFT_STRING, 717 | KFF_NO_COMPARE),
    };
    return Numbered(schema);
}

std::string BuiltinSchemaJson(EInputFormat eFormat)
{
    const CSchema schema = eFormat == EInputFormat::eIcal ? IcalSchema() : VcardSchema();
    nlohmann::ordered_json root;
    root["application_type"] = schema.dwApplicationType;
    root["exclusion"] = schema.bExclusion;
    root["fields"] = nlohmann::ordered_json::array();
    for (const CFieldDef& field : schema.fields) {
        nlohmann::ordered_json entry;
        entry["id"] = field.strId;
        entry["name"] = field.strName;
        entry["type"] = FieldTypeName(field.eType);
        entry["code"] = field.dwFlags & 0xFFFF;
        nlohmann::ordered_json flags = nlohmann::ordered_json::array();
        if (field.dwFlags & KFF_NO_COMPARE)
            flags.push_back("no_compare");
        if (field.dwFlags & KFF_DEFAULT_FILTER)
            flags.push_back("default_filter");
        if (!flags.empty())
            entry["flags"] = flags;
        root["fields"].push_back(entry);
    }
    return root.dump(2) + "\n";
}
