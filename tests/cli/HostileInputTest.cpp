// Input made to break the tool, as a fuzzer or a careless export makes it:
// numbers past a double, nesting without end, NUL bytes, old Mac line ends,
// the ends of the double range, a named pipe nobody writes to, an output
// that cannot be written, and cells of megabytes. Each run ends with the
// usual one-line message, or does what it should, and never hangs or aborts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "KtranExpect.h"

extern char** environ;

namespace {

using namespace std::string_literals;   // "...\0..."s keeps the NUL bytes

struct CHostileCase {
    const char* pszName;
    std::string strSchema;   // S.json; empty for the fixture schema with one field of every type
    std::string strData;     // b.csv
    std::string strError;    // stderr; empty when the run succeeds
    std::string strOut = ""; // stdout of a successful run
};

const char* const g_pszSchemaHead = R"({"application_type": 1, "exclusion": false, "fields": [)";

std::string OneField(const std::string& strField) { return g_pszSchemaHead + strField + "]}"; }

std::string Nested(size_t nDepth) { return std::string(nDepth, '[') + std::string(nDepth, ']'); }

CRunResult Walk(const CHostileCase& test, const std::string& strCommand = "walk")
{
    CScratchDir dir;
    dir.Write("S.json", test.strSchema.empty() ? ReadFile(FixturesDir() + "/types/schema.json") : test.strSchema);
    dir.Write("b.csv", test.strData);
    return RunKtran({strCommand, "--schema", "S.json", "b.csv"}, dir.Path());
}

void ExpectAnswer(const CHostileCase& test, const CRunResult& result)
{
    if (test.strError.empty()) {
        EXPECT_EQ(result.strErr, "");
        EXPECT_EQ(result.strOut, test.strOut);
        EXPECT_EQ(result.nStatus, 0);
    } else {
        ExpectRefusal(result, test.strError);
    }
}

const std::vector<CHostileCase> g_aSchemaCases = {
    // Each number is one past what a double holds, wherever a number goes;
    // the place is that of the number's last character.
    {"code past a double", OneField(R"({"id": "a", "type": "string", "code": 1e400})"), "_id\n",
     "S.json:1:98: expected a number within the range of a double, got 1e400"},
    {"application type past a double", R"({"application_type": -1E+400, "exclusion": false, "fields": []})", "_id\n",
     "S.json:1:28: expected a number within the range of a double, got -1E+400"},
    {"flag past a double", OneField("\n  {\"id\": \"a\", \"type\": \"string\", \"code\": 1, \"flags\": [2, 1e999]}"),
     "_id\n", "S.json:2:61: expected a number within the range of a double, got 1e999"},
    {"display order past a double",
     OneField(R"({"id": "a", "type": "string", "code": 1, "display_order": 1234e306})"), "_id\n",
     "S.json:1:121: expected a number within the range of a double, got 1234e306"},
    // Deep nesting is refused where it passes the bound, before anything
    // quotes the value (a dump of 100000 levels overflowed the stack).
    {"nesting without end", OneField(Nested(100000)), "_id\n",
     "S.json:1:118: expected arrays and objects nested at most 64 deep"},
    {"nesting one past the bound", OneField(Nested(63)), "_id\n",
     "S.json:1:118: expected arrays and objects nested at most 64 deep"},
    {"nesting at the bound", OneField(Nested(62)), "_id\n",
     "S.json: fields[0]: expected an object with id, type and code, got " + std::string(37, '[') + "..."},
    {"nesting within the bound is quoted as usual", OneField(R"({"id": "a", "type": [[[["string"]]]], "code": 1})"),
     "_id\n",
     "S.json: fields[0].type: expected one of integer, float, boolean, string, date, time, datetime, timespan, "
     "binary, got [[[[\"string\"]]]]"},
    // The module takes ids and names as C strings: a NUL byte would cut
    // them, and two ids that differ only after it would be one.
    {"NUL in a field id",
     OneField(R"({"id": "a\u0000x", "type": "string", "code": 1}, {"id": "a\u0000y", "type": "string", "code": 2})"),
     "_id\n", R"(S.json: fields[0].id: expected a string without NUL bytes, got "a\u0000x")"},
    {"NUL in a field name", OneField(R"({"id": "a", "name": "A\u0000", "type": "string", "code": 1})"), "_id\n",
     R"(S.json: fields[0].name: expected a string without NUL bytes, got "A\u0000")"},
    {"NUL in a key", OneField(R"({"id": "a", "type": "string", "code": 1, "co\u0000de": 2})"), "_id\n",
     R"(S.json: fields[0]: expected keys without NUL bytes, got "co\u0000de")"},
    {"NUL in a key given twice", R"({"application_type": 1, "exclusion": false, "fields": [], "f\u0000": 1, "f\u0000": 2})",
     "_id\n", R"(S.json: key "f\u0000" appears twice in one object)"},
    // The duplicate check is by hash now; it still names the first one.
    {"duplicate field id names the first",
     OneField(R"({"id": "a", "type": "string", "code": 1}, {"id": "b", "type": "string", "code": 2},
                 {"id": "c", "type": "string", "code": 3}, {"id": "b", "type": "string", "code": 4})"),
     "_id\n", R"(S.json: fields[3].id: duplicate field id "b" (also fields[1]))"},
};

TEST(HostileInput, SchemasEndInOneLineNamingThePlace)
{
    for (const CHostileCase& test : g_aSchemaCases) {
        SCOPED_TRACE(test.pszName);
        ExpectAnswer(test, Walk(test));
    }
}

const char* const g_pszStringField = R"({"id": "a", "type": "string", "code": 1})";

const std::vector<CHostileCase> g_aDataCases = {
    // A NUL byte is refused wherever it is: a cell would be stored cut
    // short, and an id or header would cut the message that names it.
    {"NUL in a cell", OneField(g_pszStringField), "_id,a\nr1,ab\0cd\n"s,
     "b.csv:2:2: expected UTF-8 text without NUL bytes, got the byte 0x00"},
    {"NUL in a quoted cell", OneField(g_pszStringField), "_id,a\nr1,\"ab\0\"\n"s,
     "b.csv:2:2: expected UTF-8 text without NUL bytes, got the byte 0x00"},
    {"NUL in a record id", OneField(g_pszStringField), "_id,a\nr1,x\nr1\0b,y\n"s,
     "b.csv:3:1: expected UTF-8 text without NUL bytes, got the byte 0x00"},
    {"NUL in a header", OneField(g_pszStringField), "_id,a\0zzz\nr1,x\n"s,
     "b.csv:1:2: expected UTF-8 text without NUL bytes, got the byte 0x00"},
    // Rows end at a lone CR as at LF, and lines are counted alike: a cell
    // spanning two lines moves the next row down by one.
    {"CR line ends", OneField(g_pszStringField), "_id,a\rr1,x\rr2,\"two\rlines\"\rr3,caf\xe9\r",
     "b.csv:5:2: expected UTF-8 text, got the byte 0xE9"},
    {"CR line ends with a blank line", OneField(g_pszStringField), "_id,a\r\rr1,x\rr1,y\r",
     "b.csv:4:1: duplicate record id 'r1' (also on line 3)"},
    {"mixed line ends", OneField(g_pszStringField), "_id,a\r\nr1,x\rr2,y\nr3,ab\"c\r\n",
     "b.csv:4:2: stray quote (quote the whole cell and double every quote inside it)"},
    {"CR line ends load", OneField(g_pszStringField), "_id,a\rr1,x\r\rr2,\"y\rz\"\r", "", "r1\nr2\n"},
    // The delimiter is told from the header line alone, also when lines end
    // at a CR: the commas in the cells below do not count.
    {"CR line ends with semicolons", OneField(g_pszStringField), "_id;a\rr1;x,y,z\rr2;u,v,w\r", "", "r1\nr2\n"},
    // The duplicate-id check is the database's now; the message still
    // names the line of the first one.
    {"duplicate record id far apart", OneField(g_pszStringField), "_id,a\nr1,x\nr2,x\n,x\nr3,x\nr2,x\nr9,\"a\"b\"\n",
     "b.csv:6:1: duplicate record id 'r2' (also on line 3)"},
    {"duplicate column names the first", OneField(g_pszStringField), "_id,a,_status,a\n",
     "b.csv:1:4: duplicate column 'a' (also column 2)"},
    // Overflow is refused; every other value takes the nearest double.
    {"float overflow", "", "_id,score\nr1,1e309\n",
     "b.csv:2:2: expected a decimal number for field 'score', got '1e309'"},
    {"negative float overflow", "", "_id,score\nr1,-2e308\n",
     "b.csv:2:2: expected a decimal number for field 'score', got '-2e308'"},
};

TEST(HostileInput, DataFilesEndInOneLineNamingThePlace)
{
    for (const CHostileCase& test : g_aDataCases) {
        SCOPED_TRACE(test.pszName);
        ExpectAnswer(test, Walk(test));
    }
}

// Address books and calendars are refused alike: their parsers would stop
// reading at the NUL.
TEST(HostileInput, CardsAndEventsRefuseNulBytes)
{
    struct CCase {
        const char* pszFile;
        std::string strData;
        const char* pszError;
    };
    const CCase cases[] = {
        {"x.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:B\0C\r\nEND:VCARD\r\n"s,
         "x.vcf:7:5: expected UTF-8 text without NUL bytes, got the byte 0x00"},
        {"x.ics",
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:e\0\r\nDTSTART:20261222T100000Z\r\nSUMMARY:x\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n"s,
         "x.ics:3:6: expected UTF-8 text without NUL bytes, got the byte 0x00"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszFile);
        ExpectRefusal(WalkScratchFile(test.pszFile, test.strData), test.pszError);
    }
}

// The dump shows each float as stored: subnormals keep their value, a
// value below the smallest subnormal is stored as 0 (its nearest double),
// and the largest double is taken whole.
TEST(HostileInput, FloatsTakeTheNearestDoubleDownToZero)
{
    struct CFloatCase {
        const char* pszCell;
        const char* pszStored;
    };
    const CFloatCase cases[] = {
        {"1e-310", "1e-310"},   {"-1e-310", "-1e-310"}, {"4.9406564584124654e-324", "5e-324"},
        {"2.2250738585072014e-308", "2.2250738585072014e-308"},  {"1e-400", "0"},
        {"-1e-400", "-0"},      {"1.7976931348623157e308", "1.7976931348623157e+308"},
    };
    for (const CFloatCase& test : cases) {
        SCOPED_TRACE(test.pszCell);
        const CRunResult result =
            Walk(CHostileCase{"", OneField(R"({"id": "x", "type": "float", "code": 1})"),
                              std::string("_id,x\nr1,") + test.pszCell + "\n", "", ""},
                 "dump");
        EXPECT_NE(result.strOut.find(std::string("Field Type : Floating point , Field Data : ") + test.pszStored + "\n"),
                  std::string::npos)
            << result.strOut;
        EXPECT_EQ(result.strErr, "");
        EXPECT_EQ(result.nStatus, 0);
    }
}

// A cell of megabytes, with quotes and line breaks inside, arrives whole.
TEST(HostileInput, MegabyteCellsLoadWhole)
{
    std::string strCell;
    for (int i = 0; strCell.size() < (4u << 20); ++i)
        strCell += "line " + std::to_string(i) + " says \"\"hello\"\"\r\n";
    std::string strStored;
    for (size_t i = 0; i < strCell.size(); ++i) {
        strStored += strCell[i];
        i += strCell.compare(i, 2, "\"\"") == 0 ? 1 : 0;
    }
    const CRunResult result = Walk(CHostileCase{"", OneField(g_pszStringField),
                                                "_id,a\nr1,\"" + strCell + "\"\nr2,x\n", "", ""},
                                   "dump");
    EXPECT_NE(result.strOut.find("Field Data : " + strStored + "\n"), std::string::npos);
    EXPECT_NE(result.strOut.find("Record Id - r2 "), std::string::npos);
    EXPECT_EQ(result.nStatus, 0);
}

// Output that cannot be written fails the run, and the pairing summary, which
// speaks of a run that succeeded, is not printed before the error.
TEST(HostileInput, UnwritableOutputFailsBeforeTheSummary)
{
    const std::vector<std::vector<std::string>> commands = {
        {"pair", "--schema", "quoting/schema.json", "quoting/a.csv", "quoting/b.csv"},
        {"pair", "--format", "json", "--schema", "quoting/schema.json", "quoting/a.csv", "quoting/b.csv"},
        {"walk", "--schema", "quoting/schema.json", "quoting/a.csv"},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[2]);
        const CRunResult result = RunKtranWithStdout("/dev/full", args, FixturesDir());
        EXPECT_EQ(result.strErr, "ktran: cannot write the output: No space left on device\n");
        EXPECT_EQ(result.nStatus, 2);
    }
}

// ktran running with its stderr on a terminal, so that a test can watch
// what it says while it runs.
class CWatchedRun {
public:
    CWatchedRun(const std::vector<std::string>& args, const std::string& strWorkDir, const std::string& strOutPath)
    {
        if (openpty(&m_nMaster, &m_nSlave, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        std::vector<char*> argv{const_cast<char*>(KTRAN_EXE)};
        for (const std::string& strArg : args)
            argv.push_back(const_cast<char*>(strArg.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, strWorkDir.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, strOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, m_nSlave, 2);
        const int nSpawn = posix_spawn(&m_pid, KTRAN_EXE, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (nSpawn != 0)
            throw std::runtime_error("cannot start ktran");
    }
    ~CWatchedRun()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Wait();
        }
        close(m_nMaster);
        close(m_nSlave);
    }
    CWatchedRun(const CWatchedRun&) = delete;
    CWatchedRun& operator=(const CWatchedRun&) = delete;

    // Reads the terminal until strText has appeared, or gives up after
    // nSeconds of silence; gives what was read.
    std::string ReadUntil(const std::string& strText, int nSeconds)
    {
        pollfd entry{m_nMaster, POLLIN, 0};
        while (m_strSeen.find(strText) == std::string::npos && poll(&entry, 1, nSeconds * 1000) > 0) {
            char achBuffer[256];
            const ssize_t nRead = read(m_nMaster, achBuffer, sizeof achBuffer);
            if (nRead <= 0)
                break;
            m_strSeen.append(achBuffer, static_cast<size_t>(nRead));
        }
        return m_strSeen;
    }

    // The exit status, or -1 when ktran did not exit normally.
    int Wait()
    {
        int nWait = 0;
        while (waitpid(m_pid, &nWait, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return WIFEXITED(nWait) ? WEXITSTATUS(nWait) : -1;
    }

private:
    int m_nMaster = -1;
    int m_nSlave = -1;
    pid_t m_pid = -1;
    std::string m_strSeen;
};

// A named pipe that nobody writes to yet: the run says what it waits for,
// and goes on as soon as a writer comes.
TEST(HostileInput, APipeWithoutWriterIsAnnounced)
{
    CScratchDir dir;
    dir.Write("S.json", OneField(g_pszStringField));
    const std::string strPipe = dir.Path() + "/a.csv";
    ASSERT_EQ(mkfifo(strPipe.c_str(), 0600), 0);

    CWatchedRun run({"walk", "--schema", "S.json", "a.csv"}, dir.Path(), dir.Path() + "/out");
    const std::string strSeen = run.ReadUntil("ktran: waiting for input on 'a.csv'\r\n", 30);
    ASSERT_NE(strSeen.find("ktran: waiting for input on 'a.csv'\r\n"), std::string::npos) << strSeen;

    const int nWriter = open(strPipe.c_str(), O_WRONLY);
    ASSERT_GE(nWriter, 0);
    const std::string strData = "_id,a\nr1,x\nr2,y\n";
    EXPECT_EQ(write(nWriter, strData.data(), strData.size()), static_cast<ssize_t>(strData.size()));
    close(nWriter);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_EQ(ReadFile(dir.Path() + "/out"), "r1\nr2\n");
}

} // namespace
