/*
 * Adds to an event the ATTENDEE and CATEGORIES values that only its duplicates hold, leaving the
 * rest of its text to stand. ReadEvent finds the properties and the END line by offset, and
 * MergeEvents keeps one set of keys per property name, which grows with each member, so a value
 * shared by two duplicates is added once. The inserts are gathered first and applied together,
 * because their offsets are those of the unchanged strEvent.
 */
#include "formats/IcalMerge.h"

#include <map>
#include <set>

#include "formats/IcalLines.h"
#include "formats/MergeValues.h"

namespace {

// One property of the event itself, as its text holds it.
struct CEventProperty {
    std::string strName;
    std::string strValue;   // unfolded, as written
    size_t nBegin = 0;      // its first line's first byte
    size_t nEnd = 0;        // where the line after its last starts
};

struct CEventText {
    size_t nEndLine = std::string::npos;   // where its END line starts
    std::vector<CEventProperty> properties;   // ATTENDEE and CATEGORIES only
};

CEventText ReadEvent(const std::string& strEvent)
{
    CEventText event;
    CIcalLines lines(strEvent, 0, strEvent.size(), 1);
    size_t nDepth = 0;
    while (lines.Next()) {
        if (lines.Name() == "BEGIN") {
            ++nDepth;
        } else if (lines.Name() == "END") {
            // The event's own BEGIN brings the depth to 1 and an alarm's to 2, so only an END met
            // at depth 1 closes the event.
            if (nDepth == 1)
                event.nEndLine = lines.Begin();
            if (nDepth > 0)
                --nDepth;
        } else if (nDepth == 1 && (lines.Name() == "ATTENDEE" || lines.Name() == "CATEGORIES")) {
            const CIcalLine line = lines.Unfold();
            const size_t nValue = line.ValueOffset();
            event.properties.push_back({lines.Name(), nValue == std::string::npos ? std::string() : line.Text().substr(nValue),
                                        lines.Begin(), lines.End()});
        }
    }
    return event;
}

// The values of the property, each to be judged on its own.
std::vector<std::string> Values(const CEventProperty& property)
{
    if (property.strName != "CATEGORIES")
        return {property.strValue};
    std::vector<std::string> values;
    // Pieces of nothing but blanks are dropped, so an empty CATEGORIES yields no values and adds
    // no line.
    for (const std::string& strItem : SplitUnescaped(property.strValue, ','))
        if (strItem.find_first_not_of(" \t") != std::string::npos)
            values.push_back(strItem);
    return values;
}

} // namespace

std::string MergeEvents(const std::string& strEvent, const std::vector<const std::string*>& members)
{
    const CEventText event = ReadEvent(strEvent);
    if (event.nEndLine == std::string::npos)
        return strEvent;
    const std::string strLineEnd = LineEndAfter(strEvent, 0);
    std::map<std::string, std::set<std::string>> held;
    std::map<std::string, size_t> after;
    for (const CEventProperty& property : event.properties) {
        for (const std::string& strValue : Values(property))
            held[property.strName].insert(MergeKey(property.strName, strValue));
        // Overwritten at each turn, so it ends up just past the last property of that name.
        after[property.strName] = property.nEnd;
    }
    std::vector<CMergeInsert> inserts;
    for (const std::string* pMember : members) {
        for (const CEventProperty& property : ReadEvent(*pMember).properties) {
            const std::vector<std::string> values = Values(property);
            std::vector<std::string> fresh;
            // The insert both tests and records the key, so a value repeated within the same
            // property is also taken once.
            for (const std::string& strValue : values)
                if (held[property.strName].insert(MergeKey(property.strName, strValue)).second)
                    fresh.push_back(strValue);
            if (fresh.empty())
                continue;
            const auto it = after.find(property.strName);
            const size_t nAt = it != after.end() ? it->second : event.nEndLine;
            std::string strLine;
            // An ATTENDEE has a single value, so once fresh is not empty it takes this branch;
            // only CATEGORIES can reach the other.
            if (fresh.size() == values.size()) {
                // As the duplicate wrote it, ended as the event ends its lines.
                strLine = pMember->substr(property.nBegin, property.nEnd - property.nBegin);
                // The copied bytes run up to the next line and so include the duplicate's own line
                // end, if it has one.
                while (!strLine.empty() && (strLine.back() == '\r' || strLine.back() == '\n'))
                    strLine.pop_back();
                strLine += strLineEnd;
            } else {
                std::string strValue;
                for (size_t i = 0; i < fresh.size(); ++i)
                    strValue += (i == 0 ? "" : ",") + fresh[i];
                // If the event holds WORK and the duplicate lists WORK,TRIP,HOME, with three
                // different keys, this writes CATEGORIES:TRIP,HOME.
                strLine = FoldedLine("CATEGORIES:" + strValue, strLineEnd);
            }
            inserts.push_back({nAt, strLine});
        }
    }
    return WithInserts(strEvent, std::move(inserts));
}
