#include "DiffOutput.h"

#include <nlohmann/json.hpp>

namespace {

using COrderedJson = nlohmann::ordered_json;

const char* KindName(EDiffKind eKind)
{
    switch (eKind) {
    case EDiffKind::eSame: return "same";
    case EDiffKind::eChanged: return "changed";
    case EDiffKind::eNew: break;
    }
    return "new";
}

// Values are quoted as JSON strings, so that blanks, tabs and line breaks
// inside them can be seen.
std::string Quoted(const CLoadedValue& value)
{
    if (!value.bPresent)
        return "(none)";
    return COrderedJson(value.strRaw).dump(-1, ' ', false, COrderedJson::error_handler_t::replace);
}

COrderedJson JsonValue(const CLoadedValue& value)
{
    return value.bPresent ? COrderedJson(value.strRaw) : COrderedJson(nullptr);
}

// Tabs and line breaks would break the row apart.
std::string TsvCell(const std::string& strText)
{
    std::string strOut;
    for (char ch : strText) {
        switch (ch) {
        case '\\': strOut += "\\\\"; break;
        case '\t': strOut += "\\t"; break;
        case '\n': strOut += "\\n"; break;
        case '\r': strOut += "\\r"; break;
        default: strOut += ch;
        }
    }
    return strOut;
}

std::string TsvValue(const CLoadedValue& value) { return value.bPresent ? TsvCell(value.strRaw) : std::string(); }

// How a pair paired, when the diff pairs by identity first.
const char* ByName(const CDiffEntry& entry) { return entry.bByIdentity ? "identity" : "content"; }

std::string OtherText(const CLoadedRecord& record, const std::string& strName)
{
    const CLoadedOther* pOther = FindOther(record, strName);
    return pOther != nullptr ? pOther->strText : std::string();
}

constexpr const char* g_pszNotInSchema = "not in the schema";

std::string TsvRow(const std::vector<std::string>& cells)
{
    std::string strRow;
    for (size_t i = 0; i < cells.size(); ++i)
        strRow += (i == 0 ? "" : "\t") + cells[i];
    return strRow + "\n";
}

class CTextDiff {
public:
    CTextDiff(const CDiff& diff, bool bColor) : m_diff(diff), m_bColor(bColor) {}

    std::string Format()
    {
        for (const CDiffEntry& entry : m_diff.entries)
            Entry(entry);
        for (size_t nA : m_diff.gone)
            m_strOut += Kind("gone", "31") + " " + m_diff.recordsA[nA].strId + "\n";
        for (const CClaimedTwice& claimed : m_diff.claimedTwice) {
            m_strOut += Kind("claimed twice", "35") + " " + m_diff.recordsA[claimed.nA].strId + " by ";
            for (size_t i = 0; i < claimed.claimants.size(); ++i)
                m_strOut += (i == 0 ? "" : ", ") + m_diff.recordsB[claimed.claimants[i]].strId;
            m_strOut += "\n";
        }
        return m_strOut;
    }

private:
    std::string Kind(const char* pszKind, const char* pszColor) const
    {
        return m_bColor ? std::string("\x1b[") + pszColor + "m" + pszKind + "\x1b[0m" : std::string(pszKind);
    }

    void Entry(const CDiffEntry& entry)
    {
        const CLoadedRecord& b = m_diff.recordsB[entry.nB];
        if (entry.eKind == EDiffKind::eNew) {
            m_strOut += Kind("new", "32") + " " + b.strId + "\n";
            if (entry.closest)
                m_strOut += ClosestText(m_diff.schema, m_diff.recordsA, b, *entry.closest, "    ");
            return;
        }
        const CLoadedRecord& a = m_diff.recordsA[entry.nA];
        m_strOut += (entry.eKind == EDiffKind::eSame ? Kind("same", "2") : Kind("changed", "33")) + " " + b.strId +
                    " = " + a.strId + (m_diff.bByIdentity ? std::string(" (by ") + ByName(entry) + ")" : "") + "\n";
        for (size_t nField : entry.changed)
            m_strOut += "    " + m_diff.schema.fields[nField].strId + ": " + Quoted(a.values[nField]) + " -> " +
                        Quoted(b.values[nField]) + "\n";
        if (entry.others.empty())
            return;
        m_strOut += "    other properties differ: ";
        for (size_t i = 0; i < entry.others.size(); ++i)
            m_strOut += (i == 0 ? "" : ", ") + ShownName(entry.others[i]);
        m_strOut += "\n";
    }

    // A name as a CSV header gives it may hold anything.
    static std::string ShownName(const std::string& strName)
    {
        return strName.find_first_of(", \t\r\n\"") == std::string::npos
                   ? strName
                   : COrderedJson(strName).dump(-1, ' ', false, COrderedJson::error_handler_t::replace);
    }

    const CDiff& m_diff;
    const bool m_bColor;
    std::string m_strOut;
};

// The tsv rows, with the column "by" when the diff pairs by identity first.
class CTsvRows {
public:
    explicit CTsvRows(bool bBy) : m_bBy(bBy) {}

    void Add(std::vector<std::string> cells, const char* pszBy = "")
    {
        if (m_bBy)
            cells.push_back(pszBy);
        m_strOut += TsvRow(cells);
    }

    std::string& Text() { return m_strOut; }

private:
    bool m_bBy;
    std::string m_strOut;
};

std::string FormatTsv(const CDiff& diff)
{
    std::string strOut = TsvRow(diff.bByIdentity
                                    ? std::vector<std::string>{"kind", "b", "a", "field", "a_value", "b_value", "why", "by"}
                                    : std::vector<std::string>{"kind", "b", "a", "field", "a_value", "b_value", "why"});
    CTsvRows rows(diff.bByIdentity);
    for (const CDiffEntry& entry : diff.entries) {
        const CLoadedRecord& b = diff.recordsB[entry.nB];
        if (entry.eKind == EDiffKind::eNew) {
            rows.Add({"new", b.strId, "", "", "", "", ""});
            if (!entry.closest || !entry.closest->bFound)
                continue;
            const CLoadedRecord& a = diff.recordsA[entry.closest->nA];
            for (const CFieldMismatch& mismatch : entry.closest->mismatches)
                rows.Add({"closest", b.strId, a.strId, diff.schema.fields[mismatch.nField].strId,
                          TsvValue(a.values[mismatch.nField]), TsvValue(b.values[mismatch.nField]), mismatch.strWhy});
            continue;
        }
        const CLoadedRecord& a = diff.recordsA[entry.nA];
        if (entry.eKind == EDiffKind::eSame)
            rows.Add({"same", b.strId, a.strId, "", "", "", ""}, ByName(entry));
        for (size_t nField : entry.changed)
            rows.Add({"changed", b.strId, a.strId, diff.schema.fields[nField].strId, TsvValue(a.values[nField]),
                      TsvValue(b.values[nField]), ""},
                     ByName(entry));
        for (const std::string& strName : entry.others)
            rows.Add({"changed", b.strId, a.strId, TsvCell(strName), TsvCell(OtherText(a, strName)),
                      TsvCell(OtherText(b, strName)), g_pszNotInSchema},
                     ByName(entry));
    }
    for (size_t nA : diff.gone)
        rows.Add({"gone", "", diff.recordsA[nA].strId, "", "", "", ""});
    for (const CClaimedTwice& claimed : diff.claimedTwice)
        for (size_t nB : claimed.claimants)
            rows.Add({"claimed twice", diff.recordsB[nB].strId, diff.recordsA[claimed.nA].strId, "", "", "", ""});
    return strOut + rows.Text();
}

std::string JsonLine(const COrderedJson& object)
{
    return object.dump(-1, ' ', false, COrderedJson::error_handler_t::replace) + "\n";
}

std::string FormatJson(const CDiff& diff)
{
    std::string strOut;
    for (const CDiffEntry& entry : diff.entries) {
        const CLoadedRecord& b = diff.recordsB[entry.nB];
        COrderedJson object;
        object["kind"] = KindName(entry.eKind);
        object["b"] = b.strId;
        if (entry.eKind != EDiffKind::eNew) {
            const CLoadedRecord& a = diff.recordsA[entry.nA];
            object["a"] = a.strId;
            if (diff.bByIdentity)
                object["by"] = ByName(entry);
            if (entry.eKind == EDiffKind::eChanged) {
                COrderedJson fields = COrderedJson::array();
                for (size_t nField : entry.changed)
                    fields.push_back({{"field", diff.schema.fields[nField].strId},
                                      {"a", JsonValue(a.values[nField])},
                                      {"b", JsonValue(b.values[nField])}});
                object["fields"] = fields;
            }
            if (!entry.others.empty()) {
                COrderedJson others = COrderedJson::array();
                for (const std::string& strName : entry.others)
                    others.push_back({{"name", strName}, {"a", OtherText(a, strName)}, {"b", OtherText(b, strName)}});
                object["others"] = others;
            }
        } else if (entry.closest) {
            object["closest"] = COrderedJson::parse(ClosestJson(diff.schema, diff.recordsA, b, *entry.closest));
        }
        strOut += JsonLine(object);
    }
    for (size_t nA : diff.gone)
        strOut += JsonLine({{"kind", "gone"}, {"a", diff.recordsA[nA].strId}});
    for (const CClaimedTwice& claimed : diff.claimedTwice) {
        COrderedJson claimants = COrderedJson::array();
        for (size_t nB : claimed.claimants)
            claimants.push_back(diff.recordsB[nB].strId);
        strOut += JsonLine({{"kind", "claimed twice"}, {"a", diff.recordsA[claimed.nA].strId}, {"b", claimants}});
    }
    return strOut;
}

} // namespace

std::string FormatDiff(const CDiff& diff, EDiffFormat eFormat, bool bColor)
{
    switch (eFormat) {
    case EDiffFormat::eTsv: return FormatTsv(diff);
    case EDiffFormat::eJson: return FormatJson(diff);
    case EDiffFormat::eText: break;
    }
    return CTextDiff(diff, bColor).Format();
}

std::string ClosestText(const CSchema& schema, const CLoadedRecords& recordsA, const CLoadedRecord& b,
                        const CClosest& closest, const std::string& strIndent)
{
    if (!closest.bFound)
        return strIndent + "A has no records\n";
    const CLoadedRecord& a = recordsA[closest.nA];
    std::string strOut = strIndent + "closest " + a.strId + ", agreeing on " + std::to_string(closest.nAgreeing) +
                         " of " + std::to_string(closest.nCompared) + " compared fields\n";
    for (const CFieldMismatch& mismatch : closest.mismatches)
        strOut += strIndent + schema.fields[mismatch.nField].strId + ": " + Quoted(a.values[mismatch.nField]) +
                  " vs " + Quoted(b.values[mismatch.nField]) + ": " + mismatch.strWhy + "\n";
    return strOut;
}

std::string ClosestJson(const CSchema& schema, const CLoadedRecords& recordsA, const CLoadedRecord& b,
                        const CClosest& closest)
{
    if (!closest.bFound)
        return "null";
    const CLoadedRecord& a = recordsA[closest.nA];
    COrderedJson fields = COrderedJson::array();
    for (const CFieldMismatch& mismatch : closest.mismatches)
        fields.push_back({{"field", schema.fields[mismatch.nField].strId},
                          {"a", JsonValue(a.values[mismatch.nField])},
                          {"b", JsonValue(b.values[mismatch.nField])},
                          {"why", mismatch.strWhy}});
    COrderedJson object;
    object["a"] = a.strId;
    object["agreeing"] = closest.nAgreeing;
    object["compared"] = closest.nCompared;
    object["fields"] = fields;
    return object.dump(-1, ' ', false, COrderedJson::error_handler_t::replace);
}
