// Calendars made to break the reader: nesting without end, events that are
// never closed, lines of tens of megabytes, parameters by the million, time
// zones whose rules would expand without end, and more events than the
// memory holds. Each run is bounded by limits on its address space and its
// CPU time, set in the child, and judged by its outcome alone: the whole
// answer, or the one line that refuses the file (out of memory included).
// A run that passes a limit is killed, and the test sees a signal where an
// answer should be.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "KtranExpect.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool g_bSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool g_bSanitized = true;
#else
constexpr bool g_bSanitized = false;
#endif
#else
constexpr bool g_bSanitized = false;
#endif

// The sanitizers map terabytes of shadow memory up front: under them no
// address space limit can be set, and every run is slower.
constexpr rlim_t g_nMegabyte = rlim_t(1) << 20;
constexpr rlim_t g_nNoLimit = RLIM_INFINITY;
constexpr rlim_t g_nCpuSeconds = g_bSanitized ? 120 : 20;

struct CLimits {
    rlim_t nAddressSpace;   // bytes
    rlim_t nCpuSeconds;
};

// Address space for a run that is to succeed: several copies of the input
// and the libraries' mappings.
CLimits Generous() { return {g_bSanitized ? g_nNoLimit : 2048 * g_nMegabyte, g_nCpuSeconds}; }

// Runs ktran in strWorkDir under the limits, stdin from /dev/null. A run
// ended by a signal has status -1 and says which on its stderr.
CRunResult RunLimited(const std::vector<std::string>& args, const std::string& strWorkDir, const CLimits& limits)
{
    CScratchDir capture;
    const std::string strOutPath = capture.Path() + "/stdout";
    const std::string strErrPath = capture.Path() + "/stderr";
    std::vector<char*> argv{const_cast<char*>(KTRAN_EXE)};
    for (const std::string& strArg : args)
        argv.push_back(const_cast<char*>(strArg.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        const rlimit space{limits.nAddressSpace, limits.nAddressSpace};
        const rlimit cpu{limits.nCpuSeconds, limits.nCpuSeconds + 1};
        const int nIn = open("/dev/null", O_RDONLY);
        const int nOut = open(strOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nErr = open(strErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (nIn < 0 || nOut < 0 || nErr < 0 || dup2(nIn, 0) < 0 || dup2(nOut, 1) < 0 || dup2(nErr, 2) < 0 ||
            chdir(strWorkDir.c_str()) != 0 || setrlimit(RLIMIT_AS, &space) != 0 || setrlimit(RLIMIT_CPU, &cpu) != 0)
            _exit(126);
        execv(KTRAN_EXE, argv.data());
        _exit(127);
    }
    CRunResult result;
    if (pid < 0)
        return result;
    int nWait = 0;
    while (waitpid(pid, &nWait, 0) < 0 && errno == EINTR) {
    }
    result.nStatus = WIFEXITED(nWait) ? WEXITSTATUS(nWait) : -1;
    result.strOut = ReadFile(strOutPath);
    result.strErr = ReadFile(strErrPath);
    if (WIFSIGNALED(nWait))
        result.strErr += "[ended by signal " + std::to_string(WTERMSIG(nWait)) + "]";
    return result;
}

CRunResult WalkLimited(const std::string& strData, const CLimits& limits, const std::string& strCommand = "walk")
{
    CScratchDir dir;
    dir.Write("x.ics", strData);
    std::vector<std::string> args{strCommand};
    if (strCommand == "dump")
        args.insert(args.end(), {"--format", "json"});
    args.push_back("x.ics");
    return RunLimited(args, dir.Path(), limits);
}

const std::string g_strHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Bounds//EN\r\n";
const std::string g_strTail = "END:VCALENDAR\r\n";

std::string Repeated(const std::string& strText, size_t nTimes)
{
    std::string strAll;
    strAll.reserve(strText.size() * nTimes);
    for (size_t i = 0; i < nTimes; ++i)
        strAll += strText;
    return strAll;
}

// Nesting without end is refused at the first component past the bound,
// before anything reads it (a reader that follows it recursively runs out
// of stack); an event begun again and again is cut off each time.
TEST(IcalBounds, NestingWithoutEndIsRefusedAtItsLine)
{
    struct CCase {
        const char* pszName;
        std::string strData;
        const char* pszError;
    };
    const size_t nDeep = 200000;
    const CCase cases[] = {
        {"components in components", g_strHead + Repeated("BEGIN:X-NESTED\r\n", nDeep),
         "x.ics:11:1: expected components nested at most 8 deep, got BEGIN:X-NESTED at depth 9"},
        {"alarms in an event", g_strHead + "BEGIN:VEVENT\r\nUID:e\r\n" + Repeated("BEGIN:VALARM\r\nTRIGGER:-PT5M\r\n", nDeep),
         "x.ics:18:1: expected components nested at most 8 deep, got BEGIN:VALARM at depth 9"},
        {"outside any calendar", Repeated("BEGIN:X-A\r\nBEGIN:X-B\r\n", nDeep),
         "x.ics:9:1: expected components nested at most 8 deep, got BEGIN:X-A at depth 9"},
        {"events never ended", g_strHead + Repeated("BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20261214T090000Z\r\n", nDeep),
         "x.ics:4:1: the VEVENT that starts here has no END:VEVENT"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        ExpectRefusal(WalkLimited(test.strData, Generous()), test.pszError);
    }
}

// Lines of tens of megabytes, written as one line or folded, are read in
// time proportional to their length (libical's own line reader took 3.5 s
// for one line of 8 MB, four times as long for each doubling); a property
// with a million parameters is refused at the first that libical would
// take for its value.
TEST(IcalBounds, LongLinesReadInLinearTime)
{
    const std::string strSummary = Repeated("word ", (32u << 20) / 5) + "end";
    std::string strFolded;
    for (size_t i = 0; i < strSummary.size(); i += 74)
        strFolded += (i > 0 ? "\r\n " : "") + strSummary.substr(i, 74);
    std::string strByteFolds;
    for (size_t i = 0; i < (4u << 20); ++i)
        strByteFolds += (i > 0 ? "\r\n " : "") + strSummary.substr(i, 1);
    struct CCase {
        const char* pszName;
        std::string strLines;
        std::string strSummary;     // as loaded
        const char* pszError = "";  // or why the event cannot be read
        std::string strDescription = std::string();   // as loaded
    };
    const CCase cases[] = {
        {"one line of 32 MB", "SUMMARY:" + strSummary + "\r\n", strSummary},
        {"32 MB folded as exports fold", "SUMMARY:" + strFolded + "\r\n", strSummary},
        {"4 MB folded after every byte", "SUMMARY:" + strByteFolds + "\r\n", strSummary.substr(0, 4u << 20)},
        {"a description of 32 MB beside the summary", "DESCRIPTION:" + strSummary + "\r\nSUMMARY:x\r\n", "x", "",
         strSummary},
        {"parameters past what libical reads", "SUMMARY:x\r\nDTSTART" + Repeated(";X-P=\"a:b\"", 1000000) +
                                                      ":20261214T090000Z\r\n",
         "", "x.ics:7:1009: expected at most 100 parameters in DTSTART, got more (in the VEVENT that starts on line 4)"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        const CRunResult result =
            WalkLimited(g_strHead + "BEGIN:VEVENT\r\nUID:e\r\n" + test.strLines + "END:VEVENT\r\n" + g_strTail, Generous(),
                        "dump");
        if (*test.pszError != '\0') {
            ExpectRefusal(result, test.pszError);
            continue;
        }
        const bool bStart = test.strLines.find("DTSTART") != std::string::npos;
        EXPECT_EQ(result.strOut, "{\"id\":\"e\",\"status\":1,\"values\":{\"summary\":\"" + test.strSummary +
                                     "\",\"start_date\":" + (bStart ? "\"2026-12-14\"" : "null") +
                                     ",\"start_time\":" + (bStart ? "\"09:00:00\"" : "null") +
                                     ",\"location\":\"\",\"last_modified\":null,\"dtstamp\":null,\"end\":\"\","
                                     "\"duration\":\"\",\"rrule\":\"\",\"status\":\"\",\"description\":\"" +
                                     test.strDescription + "\"}}\n");
        EXPECT_EQ(result.strErr, "");
        EXPECT_EQ(result.nStatus, 0);
    }
}

std::string Zone(const std::string& strTzid, const std::string& strBlocks)
{
    return "BEGIN:VTIMEZONE\r\nTZID:" + strTzid + "\r\n" + strBlocks + "END:VTIMEZONE\r\n";
}

std::string Block(const std::string& strStart, const std::string& strRule)
{
    return "BEGIN:STANDARD\r\nDTSTART:" + strStart + "\r\nRRULE:" + strRule +
           "\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n";
}

// Zones whose rules would expand into changes without end are not used:
// their times are taken as written, with one warning each.
TEST(IcalBounds, ZonesThatWouldExpandWithoutEndAreNotUsed)
{
    const std::string strYearly = "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU";
    struct CCase {
        const char* pszName;
        std::string strZone;
        const char* pszWhy;
    };
    const CCase cases[] = {
        {"a change every second", Zone("Z", Block("16010101T000000", "FREQ=SECONDLY")),
         "has a rule that no time zone has (RRULE:FREQ=SECONDLY)"},
        {"every second of every day of the year",
         Zone("Z", Block("16010101T000000", "FREQ=YEARLY;BYHOUR=0,1,2,3;BYMINUTE=0,1,2;BYSECOND=0,1")),
         "has a rule that no time zone has (RRULE:FREQ=YEARLY;BYHOUR=0,1,2,3;BYMINUTE=0...)"},
        {"every day of the year since the year 1", Zone("Z", Block("00010101T000000", "FREQ=YEARLY;BYYEARDAY=1,2,3")),
         "has more changes than a time zone has (over 100000)"},
        {"yearly rules by the hundred thousand", Zone("Z", Repeated(Block("16011028T030000", strYearly), 100000)),
         "has more changes than a time zone has (over 100000)"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        const CRunResult result = WalkLimited(
            g_strHead + test.strZone + "BEGIN:VEVENT\r\nUID:e\r\nDTSTART;TZID=Z:20261214T090000\r\nEND:VEVENT\r\n" +
                g_strTail,
            Generous(), "dump");
        EXPECT_EQ(result.strOut, "{\"id\":\"e\",\"status\":1,\"values\":{\"summary\":\"\",\"start_date\":\"2026-12-14\","
                                 "\"start_time\":\"09:00:00\",\"location\":\"\",\"last_modified\":null,\"dtstamp\":null,"
                                 "\"end\":\"\",\"duration\":\"\",\"rrule\":\"\",\"status\":\"\",\"description\":\"\"}}\n");
        EXPECT_EQ(result.strErr, std::string("ktran: warning: x.ics:4:1: the VTIMEZONE 'Z' ") + test.pszWhy +
                                     "; its times are taken as written (floating)\n");
        EXPECT_EQ(result.nStatus, 0);
    }
}

std::string ManyEvents(size_t nEvents)
{
    std::string strData = g_strHead;
    strData += "BEGIN:VTIMEZONE\r\nTZID:W. Europe Standard Time\r\nBEGIN:STANDARD\r\nDTSTART:16011028T030000\r\n"
               "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
               "BEGIN:DAYLIGHT\r\nDTSTART:16010325T020000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\n"
               "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    for (size_t i = 0; i < nEvents; ++i) {
        const std::string strDay = std::to_string(10 + i % 18);
        strData += "BEGIN:VEVENT\r\nUID:event-" + std::to_string(i) +
                   "\r\nDTSTAMP:20261201T080000Z\r\nDTSTART;TZID=\"W. Europe Standard Time\":202612" + strDay +
                   "T090000\r\nSUMMARY:Meeting " + std::to_string(i) +
                   "\r\nLOCATION:Room 4\r\nBEGIN:VALARM\r\nTRIGGER:-PT15M\r\nACTION:DISPLAY\r\nEND:VALARM\r\n"
                   "END:VEVENT\r\n";
    }
    return strData + g_strTail;
}

std::string Ids(size_t nEvents)
{
    std::string strIds;
    for (size_t i = 0; i < nEvents; ++i)
        strIds += "event-" + std::to_string(i) + "\n";
    return strIds;
}

// Half a million events do not fit in 200 MB of address space: the run
// says so and fails, as it does wherever memory runs out, inside libical
// as much as outside it.
TEST(IcalBounds, RunningOutOfMemoryEndsInOneLine)
{
    if (g_bSanitized)
        GTEST_SKIP() << "no address space limit under the sanitizers";
    ExpectRefusal(WalkLimited(ManyEvents(500000), {200 * g_nMegabyte, g_nCpuSeconds}), "out of memory");

    // The smallest limit under which ktran reads one event, to a megabyte.
    CScratchDir dir;
    dir.Write("one.ics", ManyEvents(1));
    dir.Write("many.ics", ManyEvents(10000));
    rlim_t nLow = 1;
    rlim_t nHigh = 1024;
    while (nLow < nHigh) {
        const rlim_t nMiddle = (nLow + nHigh) / 2;
        const CRunResult result = RunLimited({"walk", "one.ics"}, dir.Path(), {nMiddle * g_nMegabyte, g_nCpuSeconds});
        if (result.nStatus == 0 && result.strOut == "event-0\n")
            nHigh = nMiddle;
        else
            nLow = nMiddle + 1;
    }
    // From there up, a megabyte at a time, memory runs out at every point of
    // reading 10000 events, until they all fit.
    const std::string strIds = Ids(10000);
    int nAnswered = 0;
    int nOutOfMemory = 0;
    for (rlim_t nLimit = nLow; nLimit < nLow + 32; ++nLimit) {
        SCOPED_TRACE(std::to_string(nLimit) + " MB");
        const CRunResult result = RunLimited({"walk", "many.ics"}, dir.Path(), {nLimit * g_nMegabyte, g_nCpuSeconds});
        if (result.nStatus == 0) {
            EXPECT_EQ(result.strOut, strIds);
            EXPECT_EQ(result.strErr, "");
            ++nAnswered;
        } else {
            ExpectRefusal(result, "out of memory");
            ++nOutOfMemory;
        }
    }
    EXPECT_GT(nAnswered, 0);
    EXPECT_GT(nOutOfMemory, 0);
}

} // namespace
