// pair and diff on several threads give, byte for byte, what one thread
// gives: the same pairs (first twin in A's order, claimed twice), the same
// values, the same summary, and for broken input the same first error.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "KtranRun.h"

namespace {

const std::vector<std::string> g_athreadCounts = {"2", "3", "8"};

constexpr const char* g_pszSchema = R"({
  "application_type": 1,
  "exclusion": true,
  "fields": [
    { "id": "name", "type": "string", "code": 100 },
    { "id": "email", "type": "string", "code": 101 },
    { "id": "born", "type": "date", "code": 102 },
    { "id": "subject", "type": "string", "code": 711 },
    { "id": "phone", "type": "string", "code": 103, "flags": ["no_compare"] },
    { "id": "modified", "type": "datetime", "code": 7 }
  ]
})";

// Values chosen to share keys without being equal, and to be equal
// without being the same text: letter case, the strip set, the empty
// family ("", stripped characters only, no value), code 711's empty text,
// and a colon, which counts.
const std::vector<std::string> g_anames = {"Ana Souza", "ANA SOUZA", "ana-souza", "Pat O'Brien", "obrien pat",
                                           "\"\"", "--", "", "Lee:Wu", "Lee Wu", "Émile", "émile"};
const std::vector<std::string> g_aemails = {"ana@example.com", "ANA@example.com", "pat@example.com", "", "\"\"",
                                            "lee@example.com"};
const std::vector<std::string> g_aborn = {"1980-01-02", "1980-01-02", "1991-12-31", ""};
const std::vector<std::string> g_asubjects = {"x", "X", "\"\"", "", "y"};

std::string Pick(std::mt19937& random, const std::vector<std::string>& values)
{
    return values[std::uniform_int_distribution<size_t>(0, values.size() - 1)(random)];
}

// A side of nRows records whose values come from the small pools above,
// so that many records of B have several twins in A and many records of A
// are claimed twice.
std::string RandomSide(std::mt19937& random, const std::string& strPrefix, size_t nRows)
{
    std::string strCsv = "_id,name,email,born,subject,phone,modified\n";
    for (size_t i = 0; i < nRows; ++i)
        strCsv += strPrefix + std::to_string(i + 1) + "," + Pick(random, g_anames) + "," + Pick(random, g_aemails) +
                  "," + Pick(random, g_aborn) + "," + Pick(random, g_asubjects) + ",555 01" +
                  std::to_string(i % 100) + ",2026-01-0" + std::to_string(1 + i % 9) + " 10:00:00\n";
    return strCsv;
}

void ExpectSameOnEveryCount(const std::vector<std::string>& args, const std::string& strWorkDir)
{
    std::vector<std::string> one = args;
    one.insert(one.begin() + 1, {"--threads", "1"});
    const CRunResult single = RunKtran(one, strWorkDir);
    for (const std::string& strThreads : g_athreadCounts) {
        std::vector<std::string> many = args;
        many.insert(many.begin() + 1, {"--threads", strThreads});
        const CRunResult result = RunKtran(many, strWorkDir);
        EXPECT_EQ(result.strOut, single.strOut) << args[0] << " with " << strThreads << " threads";
        EXPECT_EQ(result.strErr, single.strErr) << args[0] << " with " << strThreads << " threads";
        EXPECT_EQ(result.nStatus, single.nStatus) << args[0] << " with " << strThreads << " threads";
    }
}

TEST(ThreadsTest, RandomSidesGiveTheOneThreadAnswerInEveryForm)
{
    const std::vector<std::vector<std::string>> commands = {
        {"pair", "--unpaired-a"},
        {"pair", "--format", "json"},
        {"pair", "--fold", "unicode", "--format", "csv"},
        {"pair", "--by-id"},
        {"diff"},
        {"diff", "--format", "json"},
        {"diff", "--explain"},
    };
    for (unsigned nSeed : {1u, 2u, 3u}) {
        std::mt19937 random(nSeed);
        CScratchDir dir;
        dir.Write("schema.json", g_pszSchema);
        dir.Write("a.csv", RandomSide(random, "a", 400));
        // Some of B's ids are A's, for --by-id.
        dir.Write("b.csv", RandomSide(random, nSeed == 2 ? "a" : "b", 300));
        for (std::vector<std::string> args : commands) {
            args.insert(args.end(), {"--schema", "schema.json", "a.csv", "b.csv"});
            ExpectSameOnEveryCount(args, dir.Path());
        }
        // Not a vacuous comparison: the data does pair, and claims twice.
        const CRunResult result = RunKtran({"pair", "--schema", "schema.json", "a.csv", "b.csv"}, dir.Path());
        EXPECT_EQ(result.strErr.find("claimed twice: 0"), std::string::npos) << result.strErr;
        EXPECT_EQ(result.strErr.find("paired: 0,"), std::string::npos) << result.strErr;
    }
}

TEST(ThreadsTest, AddressBooksAndCalendarsPairByIdentityAsOnOneThread)
{
    const std::vector<std::vector<std::string>> runs = {
        {"pair", "exports/book-v40.vcf", "exports/mail-v30.vcf"},
        {"diff", "exports/mail-v30.vcf", "exports/phone-v21.vcf"},
        {"pair", "--by-content", "exports/phone-v21.vcf", "exports/book-v40.vcf"},
        {"diff", "ical/google-team.ics", "ical/outlook-berlin.ics"},
        {"pair", "--unpaired-a", "ical/server-travel.ics", "ical/phone-backup.ics"},
    };
    for (const std::vector<std::string>& args : runs)
        ExpectSameOnEveryCount(args, "");
}

// The first thing a file gets wrong, in file order, is what both report,
// whichever partition meets it.
TEST(ThreadsTest, TheFirstErrorInFileOrderIsReported)
{
    struct CCase {
        const char* pszName;
        std::string strB;
        const char* pszExpected;   // in stderr
    };
    std::string strRows;
    for (int i = 1; i <= 3000; ++i)
        strRows += "b" + std::to_string(i) + ",Name " + std::to_string(i) + ",n" + std::to_string(i) +
                   "@example.com,1980-01-02,s,555,2026-01-01 10:00:00\n";
    const std::string strHeader = "_id,name,email,born,subject,phone,modified\n";
    std::string strEarlyBadDate = strRows;
    strEarlyBadDate.replace(strEarlyBadDate.find("1980-01-02"), 10, "1980-02-30");
    const std::vector<CCase> cases = {
        {"repeated id after a bad date", strHeader + strRows + "c9,X,x@example.com,1980-13-01,s,1,\nb1,Y,,,,,\n",
         "b.csv:3002:4: expected a date"},
        {"bad date after a repeated id", strHeader + strRows + "b1,Y,,,,,\nc9,X,x@example.com,1980-13-01,s,1,\n",
         "b.csv:3002:1: duplicate record id 'b1' (also on line 2)"},
        {"repeated id in a row with a bad date", strHeader + strRows + "b7,X,x@example.com,1980-13-01,s,1,\n",
         "b.csv:3002:1: duplicate record id 'b7' (also on line 8)"},
        {"an early bad date and a late one", strHeader + strEarlyBadDate + "c1,Z,,1980-13-01,,,\n",
         "b.csv:2:4: expected a date"},
        {"too few cells", strHeader + strRows + "c2,Z\n", "b.csv:3002:3: expected 7 cells"},
    };
    for (const CCase& one : cases) {
        CScratchDir dir;
        dir.Write("schema.json", g_pszSchema);
        dir.Write("a.csv", strHeader + strRows);
        dir.Write("b.csv", one.strB);
        ExpectSameOnEveryCount({"pair", "--schema", "schema.json", "a.csv", "b.csv"}, dir.Path());
        ExpectSameOnEveryCount({"diff", "--schema", "schema.json", "b.csv", "a.csv"}, dir.Path());
        const CRunResult result = RunKtran({"pair", "--threads", "4", "--schema", "schema.json", "a.csv", "b.csv"},
                                           dir.Path());
        EXPECT_NE(result.strErr.find(one.pszExpected), std::string::npos) << one.pszName << ": " << result.strErr;
    }
}

TEST(ThreadsTest, ThreadCountMustBePositive)
{
    for (const char* pszThreads : {"0", "-2", "many"}) {
        const CRunResult result = RunKtran({"pair", "--threads", pszThreads, "--schema", "contacts/schema.json",
                                            "contacts/a.csv", "contacts/b.csv"},
                                           ExamplesDir());
        EXPECT_EQ(result.nStatus, 1) << pszThreads;
        EXPECT_NE(result.strErr.find("--threads"), std::string::npos) << result.strErr;
    }
}

} // namespace
