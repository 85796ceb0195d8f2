// What ktran says: the same words for the same failure wherever it happens,
// explanations that speak of the data as --fold loaded it, and warnings
// only about schemas a user wrote.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>
#include <vector>

#include "KtranLimitedRun.h"
#include "KtranRun.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool g_bAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool g_bAddressSanitizer = true;
#else
constexpr bool g_bAddressSanitizer = false;
#endif
#else
constexpr bool g_bAddressSanitizer = false;
#endif

// The last line of the text, with its line end.
std::string LastLine(const std::string& strText)
{
    const size_t nStart = strText.size() < 2 ? std::string::npos : strText.rfind('\n', strText.size() - 2);
    return nStart == std::string::npos ? strText : strText.substr(nStart + 1);
}

// Running out of memory reads "ktran: out of memory" wherever it happens:
// while the database adds a record, while a walk sorts, while explanations
// are made, or in the tool's own allocations. Each command runs under
// address space limits from too small to start up to enough: every run in
// between must fail with exactly that line.
TEST(Messages, OutOfMemoryIsSaidTheSameWayEverywhere)
{
    if (g_bAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
    CScratchDir dir;
    dir.Write("C.json", R"({"application_type": 1, "exclusion": true, "fields": [
        {"id": "name", "type": "string", "code": 100}, {"id": "email", "type": "string", "code": 102}]})");
    dir.Write("E.json", R"({"application_type": 2, "exclusion": true, "fields": [
        {"id": "subject", "type": "string", "code": 50}, {"id": "start_date", "type": "date", "code": 8}]})");
    std::string strContacts = "_id,name,email\n";
    std::string strEvents = "_id,_status,subject,start_date\n";
    for (int i = 0; i < 20000; ++i) {
        const std::string strN = std::to_string(i);
        strContacts += "c" + strN + ",Person " + strN + ",p" + strN + "@example.com\n";
        strEvents += "e" + strN + "," + std::to_string(1 + i % 4) + ",Meeting " + strN + ",2026-" +
                     std::to_string(10 + i % 3) + "-" + std::to_string(10 + i % 19) + "\n";
    }
    dir.Write("c.csv", strContacts);
    dir.Write("e.csv", strEvents);

    const std::vector<std::vector<std::string>> commands = {
        {"pair", "--schema", "C.json", "c.csv", "c.csv"},
        {"pair", "--explain", "--schema", "C.json", "c.csv", "c.csv"},
        {"diff", "--explain", "--schema", "C.json", "c.csv", "c.csv"},
        {"walk", "--sort", "--schema", "E.json", "e.csv"},
        {"dump", "--schema", "C.json", "c.csv"},
        {"dump", "--format", "json", "--schema", "C.json", "c.csv"},
    };
    constexpr rlim_t g_nMiB = 1024 * 1024;
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        int nOutOfMemory = 0;
        bool bSucceeded = false;
        for (rlim_t nLimit = 16 * g_nMiB; nLimit <= 2048 * g_nMiB && !bSucceeded; nLimit += 2 * g_nMiB) {
            const CRunResult result = RunKtranLimited(args, dir.Path(), RLIMIT_AS, nLimit);
            const bool bStarted = result.strErr.find("error while loading shared libraries") == std::string::npos;
            if (result.nStatus == 127 && !bStarted)
                continue;   // too little to start at all
            bSucceeded = result.nStatus == 0;
            if (bSucceeded)
                break;
            SCOPED_TRACE(std::to_string(nLimit / g_nMiB) + " MiB");
            EXPECT_EQ(LastLine(result.strErr), "ktran: out of memory\n");
            EXPECT_EQ(result.strOut, "");
            EXPECT_EQ(result.nStatus, 2);
            ++nOutOfMemory;
        }
        EXPECT_TRUE(bSucceeded);
        EXPECT_GT(nOutOfMemory, 0);
    }
}

// The reason a string field fails speaks of the texts the database holds,
// folded as --fold says: under --fold unicode case never counts, so a
// letter that differs only by its accent is an accent, not case beyond A
// to Z; under --fold accents neither counts.
TEST(Messages, ExplanationsFollowTheFold)
{
    struct CCase {
        const char* pszFold;
        const char* pszA;
        const char* pszB;
        const char* pszWhy;   // empty when the records pair
    };
    const CCase cases[] = {
        {"none", "Müller", "MÜLLER", "a non-ASCII letter counts: case is ignored for A to Z only"},
        {"none", "Straße", "STRASSE", "a non-ASCII letter counts: case is ignored for A to Z only"},
        {"none", "Müller", "Muller", "an accent counts: letters with and without accents differ"},
        {"none", "Müller:J", "MÜLLER J", "a colon and a non-ASCII letter count"},
        {"unicode", "Müller", "MÜLLER", ""},
        {"unicode", "Müller", "MULLER", "an accent counts: letters with and without accents differ"},
        {"unicode", "müller", "muller", "an accent counts: letters with and without accents differ"},
        {"unicode", "Müller:J", "MULLER J", "a colon and an accent count"},
        {"unicode", "Müller", "Mueller", "the texts differ"},
        {"accents", "Müller", "MULLER", ""},
        {"accents", "Müller:J", "MULLER J", "a colon counts: only the strip set is ignored"},
        {"accents", "Müller", "Mueller", "the texts differ"},
    };
    CScratchDir dir;
    dir.Write("S.json", R"({"application_type": 1, "exclusion": true, "fields": [
        {"id": "name", "type": "string", "code": 100}]})");
    for (const CCase& test : cases) {
        SCOPED_TRACE(std::string(test.pszFold) + ": " + test.pszA + " vs " + test.pszB);
        dir.Write("a.csv", std::string("_id,name\na1,") + test.pszA + "\n");
        dir.Write("b.csv", std::string("_id,name\nb1,") + test.pszB + "\n");
        const CRunResult result = RunKtran(
            {"diff", "--explain", "--format", "tsv", "--fold", test.pszFold, "--schema", "S.json", "a.csv", "b.csv"},
            dir.Path());
        const std::string strHeader = "kind\tb\ta\tfield\ta_value\tb_value\twhy\n";
        EXPECT_EQ(result.strOut, *test.pszWhy == '\0'
                                     ? strHeader + "changed\tb1\ta1\tname\t" + test.pszA + "\t" + test.pszB + "\t\n"
                                     : strHeader + "new\tb1\t\t\t\t\t\nclosest\tb1\ta1\tname\t" + test.pszA + "\t" +
                                           test.pszB + "\t" + test.pszWhy + "\ngone\t\ta1\t\t\t\t\n");
        EXPECT_EQ(result.nStatus, 0) << result.strErr;
    }
}

// A built-in schema given back as a schema file (ktran schema show's output)
// matches as the built-in one does, and is not warned about; a schema
// edited from it is the user's, and is.
TEST(Messages, ABuiltinSchemaGivenBackIsNotWarnedAbout)
{
    CScratchDir dir;
    const std::string strBook = FixturesDir() + "/vcard/agent-v21.vcf";
    const std::string strCalendar = FixturesDir() + "/exports/web-utc.ics";
    for (const char* pszFormat : {"vcard", "ical"}) {
        const CRunResult show = RunKtran({"schema", "show", pszFormat, "-o", dir.Path() + "/" + pszFormat + ".json"});
        ASSERT_EQ(show.nStatus, 0) << show.strErr;
    }
    std::string strEdited = ReadFile(dir.Path() + "/vcard.json");
    strEdited.replace(strEdited.find("Revised"), 7, "Changed");
    dir.Write("edited.json", strEdited);

    struct CCase {
        const char* pszSchema;
        std::string strData;
        std::vector<std::string> extra;
        const char* pszWarnings;
    };
    const CCase cases[] = {
        {"vcard.json", strBook, {}, ""},
        {"vcard.json", strBook, {"--exclusion", "off"}, ""},
        {"ical.json", strCalendar, {}, ""},
        {"edited.json", strBook, {}, "ktran: warning: field 'rev': code 7 is never compared while exclusion is on\n"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszSchema);
        std::vector<std::string> command = {"pair", test.strData, test.strData};
        command.insert(command.end(), test.extra.begin(), test.extra.end());
        std::vector<std::string> args = command;
        args.insert(args.end(), {"--schema", dir.Path() + "/" + test.pszSchema});
        const CRunResult result = RunKtran(args);
        const CRunResult builtin = RunKtran(command);
        EXPECT_EQ(result.strOut, builtin.strOut);
        EXPECT_EQ(result.strErr, test.pszWarnings + builtin.strErr);
        EXPECT_EQ(result.nStatus, 0);
    }
}

} // namespace
