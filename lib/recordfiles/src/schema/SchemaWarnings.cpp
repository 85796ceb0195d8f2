#include "recordfiles/Schema.h"

#include <map>
#include <string>

#include "KMatchRules.h"

namespace {

std::uint16_t CodeOf(const CFieldDef& field) { return static_cast<std::uint16_t>(field.dwFlags & 0xFFFF); }

// The codes the database leaves out of matching while exclusion is on, each
// with the first field flagged no_compare that has it (null for a code left
// out by the database itself). One map, so that naming that field costs no
// walk over all fields for every field excluded.
using CExcludedCodes = std::map<std::uint16_t, const CFieldDef*>;

CExcludedCodes ExcludedCodes(const CSchema& schema)
{
    CExcludedCodes codes;
    for (const CFieldDef& field : schema.fields)
        if ((field.dwFlags & KFF_NO_COMPARE) != 0 && CodeOf(field) != g_wSubjectCode)
            codes.emplace(CodeOf(field), &field);
    for (std::uint16_t wCode : g_awAlwaysExcludedCodes)
        codes.emplace(wCode, nullptr);
    return codes;
}

enum class ECompared { eYes, eNoAsFlagged, eNoSilently };

// Whether the database will compare this field; strWhy says why not when
// the schema does not say so itself.
ECompared Comparison(const CSchema& schema, const CFieldDef& field, const CExcludedCodes& excluded,
                     std::string& strWhy)
{
    const std::string strCode = "code " + std::to_string(CodeOf(field));
    if (schema.dwApplicationType == g_dwSubjectOnlyType && CodeOf(field) != g_wSubjectCode) {
        strWhy = strCode + " is never compared for application type " + std::to_string(g_dwSubjectOnlyType) +
                 " (only code " + std::to_string(g_wSubjectCode) + " is)";
        return ECompared::eNoSilently;
    }
    if (!schema.bExclusion || excluded.count(CodeOf(field)) == 0)
        return ECompared::eYes;
    // A field flagged no_compare is left out as its author asked; only the
    // silent cases are worth a word.
    if ((field.dwFlags & KFF_NO_COMPARE) != 0)
        return ECompared::eNoAsFlagged;
    strWhy = strCode + " is never compared while exclusion is on";
    const CFieldDef* pFlagged = excluded.at(CodeOf(field));
    if (pFlagged != nullptr)
        strWhy += " (field '" + pFlagged->strId + "' is no_compare with the same code)";
    return ECompared::eNoSilently;
}

} // namespace

std::vector<std::string> CompareWarnings(const CSchema& schema)
{
    const CExcludedCodes excluded = ExcludedCodes(schema);
    std::vector<std::string> warnings;
    bool bAnyCompared = false;
    for (const CFieldDef& field : schema.fields) {
        std::string strWhy;
        const ECompared eCompared = Comparison(schema, field, excluded, strWhy);
        bAnyCompared = bAnyCompared || eCompared == ECompared::eYes;
        if (eCompared == ECompared::eNoSilently)
            warnings.push_back("field '" + field.strId + "': " + strWhy);
    }
    if (!bAnyCompared)
        warnings.push_back("no field is compared, so no record pairs (see docs/matching.md)");
    return warnings;
}

std::vector<bool> ComparedFields(const CSchema& schema)
{
    const CExcludedCodes excluded = ExcludedCodes(schema);
    std::vector<bool> compared;
    compared.reserve(schema.fields.size());
    for (const CFieldDef& field : schema.fields) {
        std::string strWhy;
        compared.push_back(Comparison(schema, field, excluded, strWhy) == ECompared::eYes);
    }
    return compared;
}
