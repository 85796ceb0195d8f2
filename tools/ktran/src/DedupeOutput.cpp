/*
 * Turns the result of a dedupe into text, either as a listing or as an explanation of each group.
 * Both walk dedupe.records, where a record with a negative nLeader gets no line of its own, and
 * where nLeader and nTwin are places in that same vector. FormatDuplicates picks the format;
 * ExplainGroups first gathers the members under their leaders. Explanations also read the loaded
 * values by these places, so the values must belong to the very records of the dedupe, in the same
 * order.
 */
#include "DedupeOutput.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "recordfiles/Values.h"

namespace {

using COrderedJson = nlohmann::ordered_json;

// Values are quoted as JSON strings, so that blanks, tabs and line breaks
// inside them can be seen.
std::string Quoted(const CLoadedValue& value)
{
    // The marker stays unquoted, which tells it apart from an empty value, shown as "", and from a
    // value whose text is (none), shown in quotes.
    if (!value.bPresent)
        return "(none)";
    // The -1 keeps the string on one line, false leaves UTF-8 unescaped, and replace puts U+FFFD
    // for invalid bytes, where the default handler would throw.
    return COrderedJson(value.strRaw).dump(-1, ' ', false, COrderedJson::error_handler_t::replace);
}

COrderedJson JsonValue(const CLoadedValue& value)
{
    return value.bPresent ? COrderedJson(value.strRaw) : COrderedJson(nullptr);
}

// A negative nTwin would become a huge index here. Callers test nLeader first and rely on a record
// with a leader having a twin too.
const CDedupeRecord& TwinOf(const CDedupe& dedupe, const CDedupeRecord& record)
{
    return dedupe.records[static_cast<size_t>(record.nTwin)];
}

const CDedupeRecord& LeaderOf(const CDedupe& dedupe, const CDedupeRecord& record)
{
    return dedupe.records[static_cast<size_t>(record.nLeader)];
}

// The fields the database compares, by their place in the schema.
std::vector<size_t> ComparedPlaces(const CSchema& schema)
{
    std::vector<size_t> places;
    // The flags become a list of places in schema order: true, false, true gives 0 and 2.
    const std::vector<bool> compared = ComparedFields(schema);
    for (size_t nField = 0; nField < compared.size(); ++nField)
        if (compared[nField])
            places.push_back(nField);
    return places;
}

std::string FormatTsv(const CDedupe& dedupe, bool bHeader)
{
    std::string strOut = bHeader ? "id\tleader\n" : "";
    for (const CDedupeRecord& record : dedupe.records)
        if (record.nLeader >= 0)
            strOut += record.strId + "\t" + LeaderOf(dedupe, record).strId + "\n";
    return strOut;
}

std::string FormatCsv(const CDedupe& dedupe)
{
    // The csv header does not depend on bHeader, which is for tsv.
    std::string strOut = "id,leader\r\n";
    for (const CDedupeRecord& record : dedupe.records)
        if (record.nLeader >= 0)
            strOut += CsvCell(record.strId) + "," + CsvCell(LeaderOf(dedupe, record).strId) + "\r\n";
    return strOut;
}

std::string FormatJson(const CDedupe& dedupe, bool bByIdentity, const CDedupeValues* pExplain)
{
    const std::vector<size_t> compared = pExplain != nullptr ? ComparedPlaces(pExplain->schema) : std::vector<size_t>();
    COrderedJson array = COrderedJson::array();
    for (size_t nRecord = 0; nRecord < dedupe.records.size(); ++nRecord) {
        const CDedupeRecord& record = dedupe.records[nRecord];
        if (record.nLeader < 0)
            continue;
        COrderedJson entry;
        entry["id"] = record.strId;
        entry["leader"] = LeaderOf(dedupe, record).strId;
        if (bByIdentity)
            entry["by"] = record.bByIdentity ? "identity" : "content";
        if (pExplain != nullptr) {
            entry["twin"] = TwinOf(dedupe, record).strId;
            // A twin by identity gets no "fields" key, since it was not found by comparing the
            // fields.
            if (!record.bByIdentity) {
                const CLoadedRecord& values = pExplain->records[nRecord];
                const CLoadedRecord& twin = pExplain->records[static_cast<size_t>(record.nTwin)];
                COrderedJson fields = COrderedJson::array();
                // Each key and value in braces becomes a member, so the element pushed is an
                // object, and ordered_json keeps its keys in the order written.
                for (size_t nField : compared)
                    fields.push_back({{"field", pExplain->schema.fields[nField].strId},
                                      {"value", JsonValue(values.values[nField])},
                                      {"twin_value", JsonValue(twin.values[nField])}});
                entry["fields"] = fields;
            }
        }
        array.push_back(entry);
    }
    return array.dump(2, ' ', false, COrderedJson::error_handler_t::replace) + "\n";
}

} // namespace

std::string FormatDuplicates(const CDedupe& dedupe, EPairFormat eFormat, bool bHeader, bool bByIdentity,
                             const CDedupeValues* pExplain)
{
    switch (eFormat) {
    case EPairFormat::eCsv: return FormatCsv(dedupe);
    case EPairFormat::eJson: return FormatJson(dedupe, bByIdentity, pExplain);
    case EPairFormat::eTsv: break;
    }
    return FormatTsv(dedupe, bHeader);
}

std::string ExplainGroups(const CDedupe& dedupe, const CDedupeValues& values)
{
    const std::vector<size_t> compared = ComparedPlaces(values.schema);
    // The members of each group, by its leader's place, in file order.
    std::vector<std::vector<size_t>> members(dedupe.records.size());
    // The list at a leader's place holds the others of its group, not the leader itself. With
    // nLeader values -1, -1, 0, 0 the list at 0 becomes 2, 3, and the heading counts one more: 3
    // records.
    for (size_t nRecord = 0; nRecord < dedupe.records.size(); ++nRecord)
        if (dedupe.records[nRecord].nLeader >= 0)
            members[static_cast<size_t>(dedupe.records[nRecord].nLeader)].push_back(nRecord);
    std::string strOut;
    for (size_t nLeader = 0; nLeader < members.size(); ++nLeader) {
        if (members[nLeader].empty())
            continue;
        strOut += "group " + dedupe.records[nLeader].strId + ", " +
                  std::to_string(members[nLeader].size() + 1) + " records:\n";
        for (size_t nRecord : members[nLeader]) {
            const CDedupeRecord& record = dedupe.records[nRecord];
            strOut += "    " + record.strId + " = " + TwinOf(dedupe, record).strId;
            if (record.bByIdentity) {
                strOut += " by identity\n";
                continue;
            }
            strOut += " by content:";
            const CLoadedRecord& member = values.records[nRecord];
            const CLoadedRecord& twin = values.records[static_cast<size_t>(record.nTwin)];
            for (size_t i = 0; i < compared.size(); ++i) {
                const CFieldDef& field = values.schema.fields[compared[i]];
                const CLoadedValue& value = member.values[compared[i]];
                const CLoadedValue& twinValue = twin.values[compared[i]];
                strOut += std::string(i == 0 ? " " : ", ") + field.strId + ": " + Quoted(value);
                // One value stands for both unless SameValues tells them apart; then the twin's
                // follows, although the dedupe took the two as equal.
                if (!SameValues(field, value, twinValue))
                    strOut += " ~ " + Quoted(twinValue);
            }
            strOut += "\n";
        }
    }
    return strOut;
}
