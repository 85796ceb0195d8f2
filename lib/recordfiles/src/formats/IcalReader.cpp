#include "formats/IcalReader.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include <libical/ical.h>

#include "formats/ExportRows.h"
#include "formats/IcalComponents.h"
#include "formats/IcalLines.h"
#include "formats/IcalParser.h"
#include "formats/RecordDigest.h"
#include "formats/IcalZones.h"
#include "recordfiles/Error.h"
#include "recordfiles/Values.h"
#include "text/IsoDateTime.h"
#include "text/Utf8.h"

namespace {

constexpr size_t g_nNone = std::string::npos;

// The properties of an event that the built-in schema reads. Of each, the
// first one in the event counts, as with libical's getters. Those up to
// eProperties decide whether the event can be read at all; those after it
// fill fields no pairing looks at, and are taken as written when they are
// not what they should be.
enum EProperty {
    eUid,
    eSummary,
    eLocation,
    eDtstart,
    eRecurrenceId,
    eLastModified,
    eDtstamp,
    eProperties,
    eDtend = eProperties,
    eDescription,
    eDuration,
    eRrule,
    eStatus,
    eAllProperties
};

struct CPropertyDef {
    const char* pszName;
    icalproperty_kind eKind;
};

const CPropertyDef g_aProperties[eAllProperties] = {
    {"UID", ICAL_UID_PROPERTY},
    {"SUMMARY", ICAL_SUMMARY_PROPERTY},
    {"LOCATION", ICAL_LOCATION_PROPERTY},
    {"DTSTART", ICAL_DTSTART_PROPERTY},
    {"RECURRENCE-ID", ICAL_RECURRENCEID_PROPERTY},
    {"LAST-MODIFIED", ICAL_LASTMODIFIED_PROPERTY},
    {"DTSTAMP", ICAL_DTSTAMP_PROPERTY},
    {"DTEND", ICAL_DTEND_PROPERTY},
    {"DESCRIPTION", ICAL_DESCRIPTION_PROPERTY},
    {"DURATION", ICAL_DURATION_PROPERTY},
    {"RRULE", ICAL_RRULE_PROPERTY},
    {"STATUS", ICAL_STATUS_PROPERTY},
};

// What says when a copy of the event was written, not what it holds: left
// out of its digest and of the properties diff compares.
bool IsBookkeeping(const std::string& strName) { return strName == "DTSTAMP" || strName == "LAST-MODIFIED"; }

// A content line as one line that two exports of the same event agree on:
// the name upper-case, the parameters (names upper-case, values without
// their quotes) in a fixed order, the value as written.
std::string NormalisedIcalLine(const std::string& strText)
{
    std::vector<std::string> pieces(1);   // the name, then each parameter
    size_t nValue = strText.size();
    bool bQuoted = false;
    for (size_t i = 0; i < strText.size(); ++i) {
        const char ch = strText[i];
        if (ch == '"')
            bQuoted = !bQuoted;
        else if (!bQuoted && ch == ';')
            pieces.emplace_back();
        else if (!bQuoted && ch == ':') {
            nValue = i + 1;
            break;
        } else
            pieces.back() += ch;
    }
    std::vector<CNormalParameter> params;
    for (size_t i = 1; i < pieces.size(); ++i) {
        const size_t nEquals = pieces[i].find('=');
        CNormalParameter param;
        param.first = pieces[i].substr(0, nEquals);
        for (char& ch : param.first)
            ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
        if (nEquals != std::string::npos) {
            const std::string strValues = pieces[i].substr(nEquals + 1);
            for (size_t nStart = 0;;) {
                const size_t nComma = strValues.find(',', nStart);
                param.second.push_back(strValues.substr(nStart, nComma - nStart));
                if (nComma == std::string::npos)
                    break;
                nStart = nComma + 1;
            }
        }
        params.push_back(std::move(param));
    }
    std::string strName = pieces.front();
    for (char& ch : strName)
        ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    return NormalisedLine(strName, std::move(params), nValue < strText.size() ? strText.substr(nValue) : "");
}

// TEXT with its backslash escapes undone: \n and \N are a line break.
std::string UnescapedText(const std::string& strText)
{
    std::string strOut;
    for (size_t i = 0; i < strText.size(); ++i) {
        if (strText[i] != '\\' || i + 1 == strText.size()) {
            strOut += strText[i];
            continue;
        }
        const char ch = strText[++i];
        strOut += ch == 'n' || ch == 'N' ? '\n' : ch;
    }
    return strOut;
}

int PropertyNamed(const std::string& strName)
{
    for (int i = 0; i < eAllProperties; ++i)
        if (strName == g_aProperties[i].pszName)
            return i;
    return -1;
}

// An event that cannot be read, and why, naming the place.
struct CEventFault {
    std::string strMessage;
};

bool IsLeapYear(int nYear) { return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0; }

// Why a date or date-time, as written, is not one of the calendar; empty
// when it is one.
std::string WhyNotOnCalendar(const icaltimetype& time)
{
    static const int anDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (time.year < 100 || time.year > 9999)
        return "expected a year from 100 to 9999";
    if (time.month < 1 || time.month > 12 || time.day < 1 ||
        time.day > anDays[time.month - 1] + (time.month == 2 && IsLeapYear(time.year) ? 1 : 0))
        return "expected a day that is on the calendar";
    if (!time.is_date && (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
                          time.second > 59))
        return "expected a time of day from 00:00:00 to 23:59:59";
    return "";
}

icaltimetype TimeOf(icalproperty* pProperty, EProperty eProperty)
{
    switch (eProperty) {
    case eDtstart: return icalproperty_get_dtstart(pProperty);
    case eRecurrenceId: return icalproperty_get_recurrenceid(pProperty);
    case eLastModified: return icalproperty_get_lastmodified(pProperty);
    case eDtend: return icalproperty_get_dtend(pProperty);
    default: return icalproperty_get_dtstamp(pProperty);
    }
}

// Where the TZID parameter stands in the line, or 0.
size_t TzidOffset(const CIcalLine& line)
{
    const std::string& strText = line.Text();
    for (size_t i = 0; i < g_nMaxIcalParameters; ++i) {
        const size_t nOffset = line.ParameterOffset(i);
        if (nOffset == g_nNone)
            break;
        std::string strName = strText.substr(nOffset, 5);
        for (char& ch : strName)
            ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
        if (strName == "TZID=")
            return nOffset;
    }
    return 0;
}

// One event's values for the built-in schema, read from its lines: the
// properties the schema takes, and no other, go to libical, one event at a
// time.
class CEventReader {
public:
    // bOthers: the _other column gives the properties no field holds.
    CEventReader(const std::string& strPath, const std::string& strData, CIcalZones& zones, bool bOthers)
        : m_strPath(strPath), m_strData(strData), m_zones(zones), m_bOthers(bOthers)
    {
    }

    // Throws CEventFault for an event that cannot be read.
    std::map<std::string, std::string> Read(const CIcalComponentText& event)
    {
        std::vector<CIcalLine> lines;
        int anLine[eAllProperties];
        // The normalised lines, which cost more than the rest, only as
        // needed: the digest's for an event without a UID, read again below.
        std::vector<std::string> otherLines;
        FindProperties(event, lines, anLine, m_bOthers ? &otherLines : nullptr, nullptr);
        for (int i = 0; i < eProperties; ++i)
            if (anLine[i] >= 0)
                CheckParameters(event, static_cast<EProperty>(i), lines[static_cast<size_t>(anLine[i])]);
        for (EProperty eText : {eUid, eSummary, eLocation})
            if (anLine[eText] >= 0)
                CheckUtf8(event, eText, lines[static_cast<size_t>(anLine[eText])]);

        // Of the others libical reads DTEND alone, for its zone.
        std::vector<std::string> texts;
        for (size_t i = 0; i < lines.size(); ++i)
            if (std::find(anLine, anLine + eProperties, static_cast<int>(i)) != anLine + eProperties ||
                static_cast<int>(i) == anLine[eDtend])
                texts.push_back(lines[i].Text());
        const CIcalComponentPtr pEvent = ParseIcalComponent("VEVENT", texts);

        CIsoMoment aMoments[eProperties];
        bool abMoment[eProperties] = {};
        for (EProperty eTime : {eDtstart, eRecurrenceId, eLastModified, eDtstamp}) {
            if (anLine[eTime] < 0)
                continue;
            aMoments[eTime] = ReadTime(event, eTime, lines[static_cast<size_t>(anLine[eTime])], pEvent.get());
            abMoment[eTime] = true;
        }

        std::map<std::string, std::string> values;
        const char* pszUid = icalcomponent_get_uid(pEvent.get());
        if (pszUid != nullptr && *pszUid != '\0') {
            // The occurrences that a recurring event moves share its UID.
            values["_id"] = std::string(pszUid) +
                            (abMoment[eRecurrenceId] ? "/" + FormatIsoDateTime(aMoments[eRecurrenceId]) : "");
        }
        AddText(values, "summary", icalcomponent_get_summary(pEvent.get()));
        AddText(values, "location", icalcomponent_get_location(pEvent.get()));
        if (abMoment[eDtstart]) {
            values["start_date"] = FormatIsoDate(aMoments[eDtstart]);
            // An all-day event starts at midnight.
            values["start_time"] = FormatIsoDateTime(aMoments[eDtstart]).substr(11);
        }
        if (abMoment[eLastModified])
            values["last_modified"] = FormatIsoDateTime(aMoments[eLastModified]);
        if (abMoment[eDtstamp])
            values["dtstamp"] = FormatIsoDateTime(aMoments[eDtstamp]);
        AddOthers(event, lines, anLine, pEvent.get(), values);
        values[g_pszOtherColumn] = JoinedLines(otherLines);
        if (values.count("_id") == 0) {
            std::vector<CIcalLine> again;
            std::vector<std::string> digestLines;
            FindProperties(event, again, anLine, nullptr, &digestLines);
            values[g_pszDigestColumn] = ContentDigest(digestLines);
        }
        return values;
    }

private:
    // The values of the fields no pairing looks at: the end as the start is
    // given (or as written, when it is no date or date-time), the
    // description with its escapes undone, the others as written.
    void AddOthers(const CIcalComponentText& event, const std::vector<CIcalLine>& lines, const int* anLine,
                   icalcomponent* pEvent, std::map<std::string, std::string>& values)
    {
        std::string astrRaw[eAllProperties];
        for (int i = eProperties; i < eAllProperties; ++i) {
            if (anLine[i] < 0)
                continue;
            const CIcalLine& line = lines[static_cast<size_t>(anLine[i])];
            const size_t nValue = line.ValueOffset();
            astrRaw[i] = nValue == g_nNone ? std::string() : line.Text().substr(nValue);
        }
        std::string strEnd = astrRaw[eDtend];
        if (anLine[eDtend] >= 0) {
            try {
                const CIsoMoment moment = ReadTime(event, eDtend, lines[static_cast<size_t>(anLine[eDtend])], pEvent);
                strEnd = moment.bHasTime ? FormatIsoDateTime(moment) : FormatIsoDate(moment);
            } catch (const CEventFault&) {
                // Taken as written.
            }
        }
        values["end"] = VisibleText(strEnd);
        values["duration"] = VisibleText(astrRaw[eDuration]);
        values["rrule"] = VisibleText(astrRaw[eRrule]);
        values["status"] = VisibleText(astrRaw[eStatus]);
        values["description"] = VisibleText(UnescapedText(astrRaw[eDescription]));
    }

    // The first line of each property the schema takes, unfolded, among the
    // event's own lines (not those of an alarm inside it); anLine gives
    // each one's index in lines, or -1. otherLines receives the normalised
    // lines of the event's properties that no field holds, and those of the
    // components inside it ("VALARM/TRIGGER:-PT15M"); digestLines those and
    // the held ones, the bookkeeping ones aside; either only when given.
    void FindProperties(const CIcalComponentText& event, std::vector<CIcalLine>& lines, int* anLine,
                        std::vector<std::string>* pOtherLines, std::vector<std::string>* pDigestLines) const
    {
        for (int i = 0; i < eAllProperties; ++i)
            anLine[i] = -1;
        CIcalLines walk(m_strData, event.nBegin, event.nEnd, event.nLine);
        CIcalNesting nesting;
        while (walk.Next()) {
            if (walk.Name() == "BEGIN") {
                nesting.Open({walk.Keyword(), walk.Line(), walk.Begin()});
            } else if (walk.Name() == "END") {
                const size_t nDepth = nesting.Find(walk.Keyword());
                if (nDepth != g_nNone)
                    nesting.CloseFrom(nDepth);
            } else if (nesting.Depth() == 1) {
                const int nProperty = PropertyNamed(walk.Name());
                if (nProperty >= 0 && anLine[nProperty] < 0) {
                    anLine[nProperty] = static_cast<int>(lines.size());
                    lines.push_back(walk.Unfold());
                }
                if (IsBookkeeping(walk.Name()) || walk.Name() == "UID" ||
                    (pDigestLines == nullptr && (pOtherLines == nullptr || nProperty >= 0)))
                    continue;
                std::string strLine = NormalisedIcalLine(walk.Unfold().Text());
                if (pOtherLines != nullptr && nProperty < 0)
                    pOtherLines->push_back(strLine);
                if (pDigestLines != nullptr)
                    pDigestLines->push_back(std::move(strLine));
            } else if (nesting.Depth() > 1 && (pOtherLines != nullptr || pDigestLines != nullptr)) {
                std::string strPath;
                for (size_t nDepth = 1; nDepth < nesting.Depth(); ++nDepth)
                    strPath += nesting.At(nDepth).strKind + "/";
                std::string strLine = strPath + NormalisedIcalLine(walk.Unfold().Text());
                if (pOtherLines != nullptr)
                    pOtherLines->push_back(strLine);
                if (pDigestLines != nullptr)
                    pDigestLines->push_back(std::move(strLine));
            }
        }
    }

    [[noreturn]] void Fail(const CIcalComponentText& event, const CIcalLine& line, size_t nOffset,
                           const std::string& strWhy) const
    {
        long nLine = 0;
        long nColumn = 0;
        line.Place(nOffset, nLine, nColumn);
        std::string strMessage = Where(m_strPath, nLine, nColumn) + strWhy;
        if (nLine != event.nLine)
            strMessage += " (in the VEVENT that starts on line " + std::to_string(event.nLine) + ")";
        throw CEventFault{strMessage};
    }

    // libical would take the parameters past its count for the value.
    void CheckParameters(const CIcalComponentText& event, EProperty eProperty, const CIcalLine& line) const
    {
        const size_t nPast = line.ParameterOffset(g_nMaxIcalParameters);
        if (nPast != g_nNone)
            Fail(event, line, nPast,
                 "expected at most " + std::to_string(g_nMaxIcalParameters) + " parameters in " +
                     g_aProperties[eProperty].pszName + ", got more");
    }

    void CheckUtf8(const CIcalComponentText& event, EProperty eProperty, const CIcalLine& line) const
    {
        const size_t nValue = line.ValueOffset();
        if (nValue == g_nNone)
            return;
        const size_t nBad = FindInvalidUtf8(line.Text().substr(nValue));
        if (nBad == g_nNone)
            return;
        char szByte[8];
        std::snprintf(szByte, sizeof szByte, "0x%02X", static_cast<unsigned char>(line.Text()[nValue + nBad]));
        Fail(event, line, nValue + nBad,
             std::string("expected UTF-8 text in ") + g_aProperties[eProperty].pszName + ", got the byte " + szByte);
    }

    // A date or date-time property, checked and in UTC.
    CIsoMoment ReadTime(const CIcalComponentText& event, EProperty eProperty, const CIcalLine& line,
                        icalcomponent* pEvent)
    {
        const char* pszName = g_aProperties[eProperty].pszName;
        const size_t nValue = std::min(line.ValueOffset(), line.Text().size());
        const std::string strGot = std::string(" in ") + pszName + ", got '" + ShownCell(line.Text().substr(nValue)) + "'";
        // libical leaves out a property whose value does not parse.
        icalproperty* pProperty = icalcomponent_get_first_property(pEvent, g_aProperties[eProperty].eKind);
        if (pProperty == nullptr)
            Fail(event, line, nValue, "expected a date (yyyymmdd) or a date-time (yyyymmddThhmmss)" + strGot);
        icaltimetype time = TimeOf(pProperty, eProperty);
        const std::string strWhy = WhyNotOnCalendar(time);
        if (!strWhy.empty())
            Fail(event, line, nValue, strWhy + strGot);

        icaltimezone* pZone = nullptr;
        icalparameter* pTzid = icalproperty_get_first_parameter(pProperty, ICAL_TZID_PARAMETER);
        if (!time.is_date && !icaltime_is_utc(time) && pTzid != nullptr && icalparameter_get_tzid(pTzid) != nullptr) {
            long nLine = 0;
            long nColumn = 0;
            line.Place(TzidOffset(line), nLine, nColumn);
            pZone = m_zones.Find(icalparameter_get_tzid(pTzid), nLine, nColumn);
        }
        time = IcalToUtc(time, pZone);
        if (time.year < 100 || time.year > 9999)
            Fail(event, line, nValue, "expected a moment from the year 100 to 9999 in UTC" + strGot);

        CIsoMoment moment;
        moment.nYear = time.year;
        moment.nMonth = time.month;
        moment.nDay = time.day;
        moment.bHasTime = !time.is_date;
        moment.nHour = moment.bHasTime ? time.hour : 0;
        moment.nMinute = moment.bHasTime ? time.minute : 0;
        moment.nSecond = moment.bHasTime ? time.second : 0;
        return moment;
    }

    static void AddText(std::map<std::string, std::string>& values, const char* pszColumn, const char* pszText)
    {
        // A missing text is the empty text, so that two events that both
        // lack it still compare equal there.
        values[pszColumn] = pszText != nullptr ? pszText : "";
    }

    const std::string& m_strPath;
    const std::string& m_strData;
    CIcalZones& m_zones;
    bool m_bOthers;
};

// The components of the file that are not events, by kind in the order
// they first appear, for one notice: the schema has no place for them.
class CSkippedKinds {
public:
    void Count(const std::string& strKind)
    {
        const auto inserted = m_index.emplace(strKind, m_counts.size());
        if (inserted.second)
            m_counts.emplace_back(strKind, 0);
        ++m_counts[inserted.first->second].second;
    }

    // "2 VTODO, 1 VJOURNAL"; empty when nothing was skipped.
    std::string Listed() const
    {
        constexpr size_t nShown = 8;
        std::string strListed;
        long nOthers = 0;
        for (size_t i = 0; i < m_counts.size(); ++i) {
            if (i >= nShown) {
                nOthers += m_counts[i].second;
                continue;
            }
            const std::string& strKind = m_counts[i].first;
            strListed += (i > 0 ? ", " : "") + std::to_string(m_counts[i].second) + " " +
                         (strKind.empty() ? "without a name" : ShownCell(strKind));
        }
        if (nOthers > 0)
            strListed += ", and " + std::to_string(nOthers) + " of " + std::to_string(m_counts.size() - nShown) +
                         " other kinds";
        return strListed;
    }

private:
    std::map<std::string, size_t> m_index;
    std::vector<std::pair<std::string, long>> m_counts;
};

// A second event with an id (a UID and RECURRENCE-ID, or without a UID the
// digest) that an earlier one of the file holds gets "#2" after it, and
// only the first holds the id as its identity.
void ClaimIds(CFileIds& ids, std::map<std::string, std::string>& values)
{
    const char* pszColumn = values.count("_id") != 0 ? "_id" : g_pszDigestColumn;
    bool bFirst = false;
    values[pszColumn] = ids.Claim(values[pszColumn], bFirst);
    if (bFirst)
        values[g_pszIdentityColumn] = values[pszColumn];
}

} // namespace

void ReadIcal(const std::string& strPath, const std::string& strData, const CsvRowHandler& onRow,
              CRecordSkips& skips, bool bOthers)
{
    // The time zones first, wherever they stand: some servers write them
    // after the events given in them. The same pass refuses a file that is
    // no calendar, or nests without end, before anything is read from it.
    CIcalZones zones(strPath);
    SplitIcalComponents(strPath, strData, [&](const CIcalComponentText& component) {
        if (component.strKind == "VTIMEZONE")
            zones.Add(strData, component);
    });

    CExportRows rows(strPath, onRow, skips,
                     {"_id", g_pszIdentityColumn, g_pszDigestColumn, "summary", "start_date", "start_time", "location",
                      "last_modified", "dtstamp", "end", "duration", "rrule", "status", "description",
                      g_pszOtherColumn});
    CFileIds ids;
    CEventReader events(strPath, strData, zones, bOthers);
    CSkippedKinds skipped;
    const long nSkippedBefore = skips.Count();   // those of the files read before, in a folder
    long nRead = 0;
    const std::vector<std::string> calendarWarnings =
        SplitIcalComponents(strPath, strData, [&](const CIcalComponentText& component) {
            if (component.strKind == "VTIMEZONE")
                return;
            if (component.strKind != "VEVENT") {
                skipped.Count(component.strKind);
                return;
            }
            if (!component.strFault.empty()) {
                skips.Skip(component.strFault);
                return;
            }
            std::map<std::string, std::string> values;
            try {
                values = events.Read(component);
            } catch (const CEventFault& fault) {
                skips.Skip(fault.strMessage);
                return;
            }
            ClaimIds(ids, values);
            const long nSkipped = skips.Count();
            rows.Add(component.nLine, component.nBegin, component.nEnd, values);
            nRead += skips.Count() == nSkipped ? 1 : 0;
        });

    // A file of which no event can be read is refused with the first event
    // left out; what else there is to say about it would only stand in
    // front of the refusal.
    if (nRead == 0 && skips.Count() > nSkippedBefore)
        return;
    for (const std::vector<std::string>* pWarnings : {&zones.Warnings(), &calendarWarnings})
        for (const std::string& strWarning : *pWarnings)
            std::fprintf(stderr, "ktran: warning: %s\n", strWarning.c_str());
    const std::string strSkipped = skipped.Listed();
    if (!strSkipped.empty())
        std::fprintf(stderr, "ktran: %s: skipped %s (only VEVENT components are read)\n", strPath.c_str(),
                     strSkipped.c_str());
}
