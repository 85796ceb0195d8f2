// Calendars as calendar programs and servers export them: Windows zone
// names with rules from 1601, empty properties and moved occurrences,
// alarms with UIDs of their own, a phone's CR CR LF line ends, tasks and
// notes beside the events, zones defined after the events that use them or
// not at all, and events that cannot be read among ones that can.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "KtranExpect.h"

namespace {

std::string Calendar(const std::string& strFile) { return "ical/" + strFile; }

// stderr without the line that counts the records left out: that count is
// the command's summary, the reader's own lines are everything else.
std::string ReaderLines(const std::string& strErr)
{
    static const std::regex count("ktran: \\S+: [0-9]+ records? skipped");
    std::istringstream lines(strErr);
    std::string strLine;
    std::string strKept;
    while (std::getline(lines, strLine))
        if (!std::regex_match(strLine, count))
            strKept += strLine + "\n";
    return strKept;
}

const char* const g_pszBrokenWarnings =
    "ktran: warning: ical/broken-events.ics:13:9: expected a day that is on the calendar in DTSTART, got "
    "'20260230T090000Z' (in the VEVENT that starts on line 10) (skipped)\n"
    "ktran: warning: ical/broken-events.ics:19:9: expected a year from 100 to 9999 in DTSTART, got "
    "'00000101T000000Z' (in the VEVENT that starts on line 16) (skipped)\n"
    "ktran: warning: ical/broken-events.ics:24:9: expected a date (yyyymmdd) or a date-time (yyyymmddThhmmss) in "
    "DTSTAMP, got '2026-12-01 12:00' (in the VEVENT that starts on line 22) (skipped)\n"
    "ktran: warning: ical/broken-events.ics:32:12: expected UTF-8 text in SUMMARY, got the byte 0xE9 (in the VEVENT "
    "that starts on line 28) (skipped)\n"
    "ktran: warning: ical/broken-events.ics:37:28: expected a day that is on the calendar in DTSTART, got "
    "'20261232T090000' (in the VEVENT that starts on line 34) (skipped)\n"
    "ktran: warning: ical/broken-events.ics:41:1: the VEVENT that starts here has no END:VEVENT (skipped)\n";

// Each file's events as the database holds them, and what the reader says
// about the rest of the file.
TEST(IcalShapes, EachExportLoadsAsItsDumpShows)
{
    struct CCase {
        const char* pszFile;
        const char* pszErr;
    };
    const CCase cases[] = {
        // A Windows zone name with rules from 1601, quoted in the TZID; a
        // UID folded in the middle; an occurrence moved by RECURRENCE-ID,
        // whose id is in UTC; an all-day event.
        {"outlook-berlin", ""},
        // Empty DESCRIPTION and LOCATION; a weekly event and its moved
        // occurrence; an event in UTC.
        {"google-team", ""},
        // The alarms carry UIDs of their own, which are not the event's; a
        // start in Sydney's summer is the day before in UTC; escaped commas
        // and line breaks in LOCATION.
        {"apple-sydney", ""},
        // CR CR LF line ends, folds among them; a zone the system knows
        // without a VTIMEZONE.
        {"phone-backup", ""},
        // Tasks and notes are counted, not read.
        {"tasks-and-notes",
         "ktran: ical/tasks-and-notes.ics: skipped 2 VTODO, 2 VJOURNAL (only VEVENT components are read)\n"},
        // The zones come after the events; a stub VTIMEZONE falls back on the
        // system's zone of that name, an unknown TZID (used twice) and a zone
        // whose rule no zone has are taken as written, each said once.
        {"server-travel",
         "ktran: warning: ical/server-travel.ics:58:1: the VTIMEZONE 'Europe/Vienna' has no rules (no STANDARD or "
         "DAYLIGHT with a DTSTART and a TZOFFSETTO); its times are taken in the system's zone of that name\n"
         "ktran: warning: ical/server-travel.ics:26:9: unknown time zone 'Office Standard Time' (no VTIMEZONE of the "
         "file defines it, and the system knows no zone of that name); its times are taken as written (floating)\n"
         "ktran: warning: ical/server-travel.ics:61:1: the VTIMEZONE 'Every Day Time' has a rule that no time zone "
         "has (RRULE:FREQ=DAILY); its times are taken as written (floating)\n"},
        // Each unreadable event costs only itself, with its line and why.
        {"broken-events", g_pszBrokenWarnings},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszFile);
        const std::string strFile = test.pszFile;
        const CRunResult result = RunKtran({"dump", Calendar(strFile + ".ics")});
        EXPECT_EQ(result.strOut, ReadFile(FixturesDir() + "/" + Calendar(strFile + ".dump")));
        EXPECT_EQ(ReaderLines(result.strErr), test.pszErr);
        EXPECT_EQ(result.nStatus, 0);
    }
    // --strict refuses the file at its first unreadable event.
    ExpectRefusal(RunKtran({"walk", "--strict", Calendar("broken-events.ics")}),
                  "ical/broken-events.ics:13:9: expected a day that is on the calendar in DTSTART, got "
                  "'20260230T090000Z' (in the VEVENT that starts on line 10)");
}

// One meeting exported by two programs is one event: the same subject and
// the same start in UTC, from a Windows zone name and from an IANA one.
// The weekly stand-up and its moved occurrence have no twin.
TEST(IcalShapes, ExportsOfDifferentProgramsPair)
{
    ExpectEachRunAsWritten({
        {"Outlook against Google",
         {"pair", Calendar("outlook-berlin.ics"), Calendar("google-team.ics")},
         "7kq2m9d0v3h1c5r8s6t4@google.com\t-\n"
         "7kq2m9d0v3h1c5r8s6t4@google.com/2027-01-05 07:30:00\t-\n"
         "1a2b3c4d5e6f7g8h9i0j@google.com\t040000008200E00074C5B7101A82E00800000000D0C1A2B3C4D5E601000000000000000010"
         "000000A1B2C3D4E5F60718293A4B5C6D7E8F90\n"
         "0h0l1d4y2026@google.com\t040000008200E00074C5B7101A82E008000000001234567890ABCDEF0000000000000000100000"
         "00FEEDFACEFEEDFACEFEEDFACEFEEDFACE\n",
         "ktran: A: 4 records, B: 4 records, paired: 2, unpaired: 2, claimed twice: 0\n"},
    });
}

// The same calendar with every kind of line end: the same events, and the
// same lines named in the same warning (CR CR LF is one line end).
TEST(IcalShapes, EveryLineEndReadsAlike)
{
    const std::string strCalendar = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Example//Lines//EN\n"
                                    "BEGIN:VEVENT\nUID:a\nDTSTART:20261214T090000Z\nSUMMARY:Folded\n  once\n"
                                    "END:VEVENT\n"
                                    "BEGIN:VEVENT\nUID:b\nSUMMARY:Bad day\nDTSTART:2026\n 0231T090000Z\nEND:VEVENT\n"
                                    "END:VCALENDAR\n";
    struct CCase {
        const char* pszName;
        const char* pszEnd;   // what each \n above becomes
        bool bMixed;          // or every other one, so that two kinds alternate
    };
    const CCase cases[] = {
        {"LF", "\n", false},         {"CR LF", "\r\n", false}, {"CR", "\r", false},
        {"CR CR LF", "\r\r\n", false}, {"CR and CR LF", "\r", true},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        std::string strData;
        bool bOther = false;
        for (char ch : strCalendar) {
            if (ch != '\n') {
                strData += ch;
                continue;
            }
            strData += test.bMixed && bOther ? "\r\n" : test.pszEnd;
            bOther = !bOther;
        }
        CScratchDir dir;
        dir.Write("x.ics", strData);
        const CRunResult result = RunKtran({"dump", "--format", "json", "x.ics"}, dir.Path());
        EXPECT_EQ(result.strOut, "{\"id\":\"a\",\"status\":1,\"values\":{\"summary\":\"Folded once\",\"start_date\":"
                                 "\"2026-12-14\",\"start_time\":\"09:00:00\",\"location\":\"\",\"last_modified\":null,"
                                 "\"dtstamp\":null,\"end\":\"\",\"duration\":\"\",\"rrule\":\"\",\"status\":\"\",\"description\":\"\"}}\n");
        EXPECT_EQ(ReaderLines(result.strErr),
                  "ktran: warning: x.ics:13:9: expected a day that is on the calendar in DTSTART, got "
                  "'20260231T090000Z' (in the VEVENT that starts on line 10) (skipped)\n");
        EXPECT_EQ(result.nStatus, 0);
    }
}

const std::string g_strHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Cal//EN\r\n";
const std::string g_strTail = "END:VCALENDAR\r\n";

std::string Event(const std::string& strLines)
{
    return "BEGIN:VEVENT\r\n" + strLines + "END:VEVENT\r\n";
}

// A fault inside an event names the line (and column) where it is written,
// and the event it is in; --strict refuses the file there.
TEST(IcalShapes, FaultsNameTheirLineAndColumn)
{
    struct CCase {
        const char* pszName;
        std::string strData;
        const char* pszError;
    };
    const std::string strGood = Event("UID:good\r\nDTSTART:20261214T090000Z\r\nSUMMARY:x\r\n");
    const CCase cases[] = {
        {"hour 25", g_strHead + Event("UID:e\r\nDTSTART:20261214T250000Z\r\n") + g_strTail,
         "x.ics:6:9: expected a time of day from 00:00:00 to 23:59:59 in DTSTART, got '20261214T250000Z' (in the "
         "VEVENT that starts on line 4)"},
        {"a moved occurrence on no day", g_strHead + Event("UID:e\r\nRECURRENCE-ID:20261131T090000Z\r\n") + g_strTail,
         "x.ics:6:15: expected a day that is on the calendar in RECURRENCE-ID, got '20261131T090000Z' (in the VEVENT "
         "that starts on line 4)"},
        {"a value after parameters", g_strHead + Event("UID:e\r\nLAST-MODIFIED;X-A=\"a:b\":garbage\r\n") + g_strTail,
         "x.ics:6:25: expected a date (yyyymmdd) or a date-time (yyyymmddThhmmss) in LAST-MODIFIED, got 'garbage' (in "
         "the VEVENT that starts on line 4)"},
        {"no value", g_strHead + Event("UID:e\r\nDTSTART;VALUE=DATE:\r\n") + g_strTail,
         "x.ics:6:20: expected a date (yyyymmdd) or a date-time (yyyymmddThhmmss) in DTSTART, got '' (in the VEVENT "
         "that starts on line 4)"},
        {"Latin-1 on a continuation line", g_strHead + Event("UID:e\r\nLOCATION:Stra\r\n \xdf" "e 1\r\n") + g_strTail,
         "x.ics:7:2: expected UTF-8 text in LOCATION, got the byte 0xDF (in the VEVENT that starts on line 4)"},
        {"a time after midnight in UTC of the last day",
         g_strHead + Event("UID:e\r\nDTSTART;TZID=America/New_York:99991231T200000\r\n") + g_strTail,
         "x.ics:6:31: expected a moment from the year 100 to 9999 in UTC in DTSTART, got '99991231T200000' (in the "
         "VEVENT that starts on line 4)"},
        // Which component is not closed, and where it starts.
        {"cut off by the next event", g_strHead + "BEGIN:VEVENT\r\nUID:e\r\n" + strGood + g_strTail,
         "x.ics:4:1: the VEVENT that starts here has no END:VEVENT"},
        {"cut off by the end of the calendar", g_strHead + strGood + "BEGIN:VEVENT\r\nUID:e\r\n" + g_strTail,
         "x.ics:9:1: the VEVENT that starts here has no END:VEVENT"},
        {"cut off by the end of the file", g_strHead + strGood + "BEGIN:VEVENT\r\nUID:e\r\nSUMMARY:x",
         "x.ics:9:1: the VEVENT that starts here has no END:VEVENT"},
        {"cut off inside its alarm", g_strHead + "BEGIN:VEVENT\r\nUID:e\r\nBEGIN:VALARM\r\nTRIGGER:-PT5M\r\n" + g_strTail,
         "x.ics:4:1: the VEVENT that starts here has no END:VEVENT"},
        // Not a calendar at all, also with old Mac line ends.
        {"no calendar", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nEND:VCARD\r\n",
         "x.ics:1:1: expected an iCalendar file (BEGIN:VCALENDAR), got none"},
        {"an empty file", "", "x.ics:1:1: expected an iCalendar file (BEGIN:VCALENDAR), got none"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        ExpectRefusal(WalkScratchFile("x.ics", test.strData, {"--strict"}), test.pszError);
    }
}

// Zones by the rules the file gives, or the system's by name; times far
// ahead keep the zone's summer and winter; a time in UTC needs no zone.
TEST(IcalShapes, TimesAreTakenInTheirZones)
{
    const std::string strBerlin = "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
                                  "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                                  "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
                                  "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                                  "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    // A zone of the file wins over the system's of the same name.
    const std::string strOwnBerlin = "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\n"
                                     "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\n"
                                     "END:STANDARD\r\nEND:VTIMEZONE\r\n";
    struct CCase {
        const char* pszName;
        std::string strZones;
        const char* pszStart;   // the DTSTART line
        const char* pszUtc;     // start_date and start_time as the dump writes them
        const char* pszErr;
    };
    const CCase cases[] = {
        {"winter", strBerlin, "DTSTART;TZID=Europe/Berlin:20261222T090000", "2026-12-22\",\"start_time\":\"08:00:00", ""},
        {"summer far ahead", strBerlin, "DTSTART;TZID=Europe/Berlin:29990701T120000",
         "2999-07-01\",\"start_time\":\"10:00:00", ""},
        {"winter at the end of the range", strBerlin, "DTSTART;TZID=Europe/Berlin:99991231T233000",
         "9999-12-31\",\"start_time\":\"22:30:00", ""},
        {"the system's zone far ahead", "", "DTSTART;TZID=Europe/Berlin:48000801T120000",
         "4800-08-01\",\"start_time\":\"10:00:00", ""},
        {"the file's zone first", strOwnBerlin, "DTSTART;TZID=Europe/Berlin:20260701T120000",
         "2026-07-01\",\"start_time\":\"09:00:00", ""},
        {"UTC given a zone as well", "", "DTSTART;TZID=Nowhere/Land:20261222T090000Z",
         "2026-12-22\",\"start_time\":\"09:00:00", ""},
        {"UTC by name", "", "DTSTART;TZID=UTC:20261222T090000", "2026-12-22\",\"start_time\":\"09:00:00", ""},
        // A TZID with a colon in it, as one web calendar writes it.
        {"an offset for a zone name", "", "DTSTART;TZID=GMT+05:30:20261222T090000",
         "2026-12-22\",\"start_time\":\"09:00:00",
         "ktran: warning: x.ics:6:9: unknown time zone 'GMT+05:30' (no VTIMEZONE of the file defines it, and the system "
         "knows no zone of that name); its times are taken as written (floating)\n"},
        {"a zone without rules nor a system zone of its name",
         "BEGIN:VTIMEZONE\r\nTZID:Custom\r\nBEGIN:STANDARD\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
         "DTSTART;TZID=Custom:20261222T090000", "2026-12-22\",\"start_time\":\"09:00:00",
         "ktran: warning: x.ics:4:1: the VTIMEZONE 'Custom' has no rules (no STANDARD or DAYLIGHT with a DTSTART and a "
         "TZOFFSETTO); its times are taken as written (floating)\n"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        CScratchDir dir;
        dir.Write("x.ics", g_strHead + test.strZones + Event(std::string("UID:e\r\n") + test.pszStart + "\r\n") + g_strTail);
        const CRunResult result = RunKtran({"dump", "--format", "json", "x.ics"}, dir.Path());
        EXPECT_EQ(result.strOut, std::string("{\"id\":\"e\",\"status\":1,\"values\":{\"summary\":\"\",\"start_date\":\"") +
                                     test.pszUtc + "\",\"location\":\"\",\"last_modified\":null,\"dtstamp\":null,\"end\":\"\",\"duration\":\"\",\"rrule\":\"\",\"status\":\"\",\"description\":\"\"}}\n");
        EXPECT_EQ(result.strErr, test.pszErr);
        EXPECT_EQ(result.nStatus, 0);
    }
}

// How the components of a file are found: calendars one after another,
// one of them never closed; stray END lines; an alarm not closed inside an
// event that is; a file of tasks alone.
TEST(IcalShapes, ComponentsAreFoundAsCalendarsHoldThem)
{
    const std::string strA = Event("UID:a\r\nDTSTART:20261214T090000Z\r\n");
    const std::string strB = Event("UID:b\r\nDTSTART:20261215T090000Z\r\n");
    const std::string strTodo = "BEGIN:VTODO\r\nUID:t\r\nDUE:20261220T170000Z\r\nEND:VTODO\r\n";
    struct CCase {
        const char* pszName;
        std::string strData;
        const char* pszOut;
        const char* pszErr;
    };
    const CCase cases[] = {
        {"two calendars", g_strHead + strA + g_strTail + g_strHead + strB + g_strTail, "a\nb\n", ""},
        {"the first calendar not closed", g_strHead + strA + g_strHead + strB + g_strTail, "a\nb\n",
         "ktran: warning: x.ics:1:1: the VCALENDAR that starts here has no END:VCALENDAR (the file may have been cut "
         "short)\n"},
        {"the file cut short after an event", g_strHead + strA, "a\n",
         "ktran: warning: x.ics:1:1: the VCALENDAR that starts here has no END:VCALENDAR (the file may have been cut "
         "short)\n"},
        {"stray END lines", g_strHead + "END:VEVENT\r\n" + strA + "END:VALARM\r\n" + strB + g_strTail, "a\nb\n", ""},
        {"an alarm not closed",
         g_strHead + "BEGIN:VEVENT\r\nUID:a\r\nBEGIN:VALARM\r\nTRIGGER:-PT5M\r\nUID:alarm\r\nEND:VEVENT\r\n" + g_strTail,
         "a\n", ""},
        {"an event outside the calendar", g_strHead + strA + g_strTail + strB, "a\nb\n", ""},
        {"tasks alone", g_strHead + strTodo + strTodo + g_strTail, "",
         "ktran: x.ics: skipped 2 VTODO (only VEVENT components are read)\n"},
        {"lower-case names, blanks after them", g_strHead + "begin:vevent \r\nuid:a\r\nend:VEvent\r\n" + g_strTail,
         "a\n", ""},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        const CRunResult result = WalkScratchFile("x.ics", test.strData);
        EXPECT_EQ(result.strOut, test.pszOut);
        EXPECT_EQ(result.strErr, test.pszErr);
        EXPECT_EQ(result.nStatus, 0);
    }
}

} // namespace
