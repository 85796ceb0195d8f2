#include "formats/IcalReader.h"

#include <map>
#include <memory>

#include <libical/ical.h>

#include "formats/ExportRows.h"
#include "recordfiles/Error.h"
#include "text/IsoDateTime.h"

namespace {

using CComponent = std::unique_ptr<icalcomponent, void (*)(icalcomponent*)>;

bool ToMoment(icaltimetype time, CIsoMoment& moment)
{
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time))
        return false;
    if (!icaltime_is_date(time) && time.zone != nullptr && !icaltime_is_utc(time))
        time = icaltime_convert_to_zone(time, icaltimezone_get_utc_timezone());
    moment.nYear = time.year;
    moment.nMonth = time.month;
    moment.nDay = time.day;
    moment.bHasTime = !icaltime_is_date(time);
    moment.nHour = moment.bHasTime ? time.hour : 0;
    moment.nMinute = moment.bHasTime ? time.minute : 0;
    moment.nSecond = moment.bHasTime ? time.second : 0;
    return moment.nYear >= 100 && moment.nYear <= 9999;
}

void AddText(std::map<std::string, std::string>& values, const char* pszColumn, const char* pszText)
{
    // A missing text is the empty text, so that two events that both lack
    // it still compare equal there.
    values[pszColumn] = pszText != nullptr ? pszText : "";
}

void AddMoment(std::map<std::string, std::string>& values, const char* pszColumn, icalcomponent* pEvent,
               icalproperty_kind eKind)
{
    icalproperty* pProperty = icalcomponent_get_first_property(pEvent, eKind);
    CIsoMoment moment;
    if (pProperty == nullptr)
        return;
    const icaltimetype time = eKind == ICAL_LASTMODIFIED_PROPERTY ? icalproperty_get_lastmodified(pProperty)
                                                                 : icalproperty_get_dtstamp(pProperty);
    if (ToMoment(time, moment))
        values[pszColumn] = FormatIsoDateTime(moment);
}

std::map<std::string, std::string> EventValues(icalcomponent* pEvent)
{
    std::map<std::string, std::string> values;
    const char* pszUid = icalcomponent_get_uid(pEvent);
    if (pszUid != nullptr && *pszUid != '\0') {
        std::string strId = pszUid;
        // The occurrences that a recurring event moves share its UID.
        if (icalcomponent_get_first_property(pEvent, ICAL_RECURRENCEID_PROPERTY) != nullptr) {
            CIsoMoment moment;
            if (ToMoment(icalcomponent_get_recurrenceid(pEvent), moment))
                strId += "/" + FormatIsoDateTime(moment);
        }
        values["_id"] = strId;
    }
    AddText(values, "summary", icalcomponent_get_summary(pEvent));
    AddText(values, "location", icalcomponent_get_location(pEvent));
    CIsoMoment start;
    if (icalcomponent_get_first_property(pEvent, ICAL_DTSTART_PROPERTY) != nullptr &&
        ToMoment(icalcomponent_get_dtstart(pEvent), start)) {
        values["start_date"] = FormatIsoDate(start);
        // An all-day event starts at midnight.
        values["start_time"] = FormatIsoDateTime(start).substr(11);
    }
    AddMoment(values, "last_modified", pEvent, ICAL_LASTMODIFIED_PROPERTY);
    AddMoment(values, "dtstamp", pEvent, ICAL_DTSTAMP_PROPERTY);
    return values;
}

// Every VEVENT under pComponent, in file order (a file may hold several
// calendars).
void CollectEvents(icalcomponent* pComponent, std::vector<icalcomponent*>& events)
{
    if (icalcomponent_isa(pComponent) == ICAL_VEVENT_COMPONENT) {
        events.push_back(pComponent);
        return;
    }
    for (icalcomponent* pChild = icalcomponent_get_first_component(pComponent, ICAL_ANY_COMPONENT);
         pChild != nullptr; pChild = icalcomponent_get_next_component(pComponent, ICAL_ANY_COMPONENT))
        CollectEvents(pChild, events);
}

} // namespace

void ReadIcal(const std::string& strPath, const std::string& strData, const CsvRowHandler& onRow,
              CRecordSkips& skips)
{
    CComponent root(icalparser_parse_string(strData.c_str()), &icalcomponent_free);
    if (!root || BeginLines(strData, "BEGIN:VCALENDAR").empty())
        throw CKtranError(Where(strPath, 1, 1) + "expected an iCalendar file (BEGIN:VCALENDAR), got none");
    std::vector<icalcomponent*> events;
    CollectEvents(root.get(), events);
    const std::vector<long> lines = BeginLines(strData, "BEGIN:VEVENT");

    CExportRows rows(strPath, onRow, skips,
                     {"_id", "summary", "start_date", "start_time", "location", "last_modified", "dtstamp"});
    for (size_t i = 0; i < events.size(); ++i)
        rows.Add(i < lines.size() ? lines[i] : 1, EventValues(events[i]));
}
