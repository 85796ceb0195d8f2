#include "SchemaWarnings.h"

#include <set>

namespace {

constexpr std::uint16_t g_wSubjectCode = 711;   // compared specially, and alone for type 20
constexpr std::uint32_t g_dwSubjectOnlyType = 20;

std::uint16_t CodeOf(const CFieldDef& field) { return static_cast<std::uint16_t>(field.dwFlags & 0xFFFF); }

// The codes the database leaves out of matching while exclusion is on.
std::set<std::uint16_t> ExcludedCodes(const CSchema& schema)
{
    std::set<std::uint16_t> codes = {2, 3, 5, 6, 7, 204};
    for (const CFieldDef& field : schema.fields)
        if ((field.dwFlags & KFF_NO_COMPARE) != 0 && CodeOf(field) != g_wSubjectCode)
            codes.insert(CodeOf(field));
    return codes;
}

// Why this field is never compared, or empty when it is compared.
std::string NeverComparedReason(const CSchema& schema, const CFieldDef& field, const std::set<std::uint16_t>& excluded)
{
    const std::string strCode = "code " + std::to_string(CodeOf(field));
    if (schema.dwApplicationType == g_dwSubjectOnlyType && CodeOf(field) != g_wSubjectCode)
        return strCode + " is never compared for application type 20 (only code 711 is)";
    if (!schema.bExclusion || excluded.count(CodeOf(field)) == 0)
        return "";
    // A field flagged no_compare is left out as its author asked; only the
    // silent cases are worth a word.
    if ((field.dwFlags & KFF_NO_COMPARE) != 0)
        return "-";
    for (const CFieldDef& other : schema.fields)
        if (CodeOf(other) == CodeOf(field) && (other.dwFlags & KFF_NO_COMPARE) != 0)
            return strCode + " is never compared while exclusion is on (field '" + other.strId +
                   "' is no_compare with the same code)";
    return strCode + " is never compared while exclusion is on";
}

} // namespace

std::vector<std::string> CompareWarnings(const CSchema& schema)
{
    const std::set<std::uint16_t> excluded = ExcludedCodes(schema);
    std::vector<std::string> warnings;
    bool bAnyCompared = false;
    for (const CFieldDef& field : schema.fields) {
        const std::string strReason = NeverComparedReason(schema, field, excluded);
        if (strReason.empty())
            bAnyCompared = true;
        else if (strReason != "-")
            warnings.push_back("field '" + field.strId + "': " + strReason);
    }
    if (!bAnyCompared)
        warnings.push_back("no field is compared, so no record pairs (see docs/matching.md)");
    return warnings;
}
