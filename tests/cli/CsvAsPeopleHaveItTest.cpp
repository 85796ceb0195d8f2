// CSV files as spreadsheets and exports write them: other delimiters, extra
// columns, no ids, ISO 8601 times, blank lines at the end, stdin, and the
// output options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KtranRun.h"

namespace {

// name and e-mail compared, the phone no_compare, "seen" a compared moment.
const char* const g_pszSchema = R"({"application_type": 1, "exclusion": true, "fields": [
    {"id": "name", "type": "string", "code": 100},
    {"id": "phone", "type": "string", "code": 101, "flags": ["no_compare"]},
    {"id": "seen", "type": "datetime", "code": 102}]})";

// The A side of the pairing tests. The two rows differ in both name and moment, so a row of B has
// to agree on both to pair: "Nobody" at 13:05:00 stays unpaired, and so does Ana Souza at 13:06.
// No B file below has a phone column, which costs no pair because phone is no_compare.
const char* const g_pszA = "_id,name,phone,seen\n"
                           "a1,Ana Souza,555,2026-12-22 13:05:00\n"
                           "a2,Pat O'Brien,556,2026-12-22 09:30:00\n";

// One pair run against the fixed a.csv; only B, the trailing arguments and the expected output
// vary.
struct CCsvCase {
    const char* pszName;
    std::vector<std::string> args;   // after "pair --schema S.json a.csv"
    std::string strB;
    // One line for each record of B, in B's order: its id, a tab, then the id of its match in A,
    // or "-" when there is none.
    std::string strOut;
    // The whole of stderr, warnings first and the summary last. Paired counts records of B, so in
    // the ISO 8601 case z and plus both pair with a1 (14:05+01:00 is 13:05 UTC), giving paired: 3
    // and claimed twice: 1.
    std::string strErr;
};

const std::vector<CCsvCase> g_aCases = {
    {"semicolons found from the header",
     {"b.csv"},
     "_id;name;seen\nb1;\"pat; o'brien\";2026-12-22 09:30:00\nb2;ana souza;2026-12-22 13:05:00\n",
     "b1\ta2\nb2\ta1\n",
     "ktran: A: 2 records, B: 2 records, paired: 2, unpaired: 0, claimed twice: 0\n"},
    {"tabs found from the header",
     {"b.csv"},
     "_id\tname\tseen\nb1\tAna, Souza\t2026-12-22 13:05:00\n",
     "b1\ta1\n",
     "ktran: A: 2 records, B: 1 record, paired: 1, unpaired: 0, claimed twice: 0\n"},
    // Z and offsets are converted to UTC; the seconds may be left out.
    {"ISO 8601 moments",
     {"b.csv"},
     "_id,name,seen\nz,Ana Souza,2026-12-22T13:05Z\nplus,Ana Souza,2026-12-22T14:05:00+01:00\n"
     "minus,Pat O'Brien,2026-12-22T04:30-0500\nlater,Ana Souza,2026-12-22T13:06Z\n",
     "z\ta1\nplus\ta1\nminus\ta2\nlater\t-\n",
     "ktran: A: 2 records, B: 4 records, paired: 3, unpaired: 1, claimed twice: 1\n"},
    {"extra columns ignored with one warning",
     {"b.csv"},
     "_id,name,fax,seen,notes\nb1,Ana Souza,1,2026-12-22 13:05:00,x\nb2,Nobody,2,2026-12-22 13:05:00,y\n",
     "b1\ta1\nb2\t-\n",
     "ktran: warning: b.csv: ignoring columns not in the schema: 'fax', 'notes' (--strict refuses them)\n"
     "ktran: A: 2 records, B: 2 records, paired: 1, unpaired: 1, claimed twice: 0\n"},
    // Records without an id column are named by their row, blank rows at
    // the end are no records.
    {"no ids and blank lines at the end",
     {"b.csv"},
     "name,seen\nPat O'Brien,2026-12-22 09:30:00\nAna Souza,2026-12-22 13:05:00\n\n  \n\t\n",
     "1\ta2\n2\ta1\n",
     "ktran: A: 2 records, B: 2 records, paired: 2, unpaired: 0, claimed twice: 0\n"},
    {"tsv header",
     {"--header", "b.csv"},
     "_id,name,seen\nb1,Ana Souza,2026-12-22 13:05:00\n",
     "b\ta\nb1\ta1\n",
     "ktran: A: 2 records, B: 1 record, paired: 1, unpaired: 0, claimed twice: 0\n"},
};

TEST(CsvAsPeopleHaveIt, PairsWhatSpreadsheetsWrite)
{
    for (const CCsvCase& test : g_aCases) {
        SCOPED_TRACE(test.pszName);
        CScratchDir dir;
        dir.Write("S.json", g_pszSchema);
        dir.Write("a.csv", g_pszA);
        dir.Write("b.csv", test.strB);
        std::vector<std::string> args = {"pair", "--schema", "S.json", "a.csv"};
        // The case's arguments follow a.csv, so b.csv is the second positional argument even when
        // an option such as --header stands between the two.
        args.insert(args.end(), test.args.begin(), test.args.end());
        // Running inside the scratch directory lets the arguments be bare file names, and the
        // warning about extra columns then reads "b.csv" with no path that changes from run to
        // run.
        const CRunResult result = RunKtran(args, dir.Path());
        EXPECT_EQ(result.strOut, test.strOut);
        EXPECT_EQ(result.strErr, test.strErr);
        // Unpaired records, records claimed twice and ignored columns all still count as success.
        EXPECT_EQ(result.nStatus, 0);
    }
}

TEST(CsvAsPeopleHaveIt, StdinOutputFileAndAskedDelimiter)
{
    CScratchDir dir;
    dir.Write("S.json", g_pszSchema);
    // Write hands back the path of the file, which the runs below feed to stdin.
    const std::string strA = dir.Write("a.csv", g_pszA);
    // B uses semicolons while A on stdin uses commas, so the delimiter has to be found for each
    // input separately.
    dir.Write("b.csv", "_id;name;seen\nb1;ANA SOUZA;2026-12-22 13:05:00\n");

    // The "-" stands in A's place. With -o the pairs go to out.tsv and stdout stays empty, while
    // the summary still goes to stderr.
    const CRunResult pair = RunKtranWithStdin({"pair", "--schema", "S.json", "-", "b.csv", "-o", "out.tsv"}, strA, dir.Path());
    EXPECT_EQ(pair.strOut, "");
    EXPECT_EQ(pair.strErr, "ktran: A: 2 records, B: 1 record, paired: 1, unpaired: 0, claimed twice: 0\n");
    EXPECT_EQ(pair.nStatus, 0);
    EXPECT_EQ(ReadFile(dir.Path() + "/out.tsv"), "b1\ta1\n");

    const CRunResult walk = RunKtranWithStdin({"walk", "--schema", "S.json", "-"}, strA, dir.Path());
    EXPECT_EQ(walk.strOut, "a1\na2\n");
    EXPECT_EQ(walk.nStatus, 0);

    // A failed run leaves no output file behind.
    const CRunResult failed = RunKtran({"walk", "--schema", "S.json", "missing.csv", "-o", "none.txt"}, dir.Path());
    // An input that cannot be opened gives status 2, unlike the status 1 of an unusable command
    // line.
    EXPECT_EQ(failed.nStatus, 2);
    EXPECT_EQ(ReadFile(dir.Path() + "/none.txt"), "");

    // The header "_id;x,y" has as many commas as semicolons, so detection
    // takes the comma; --delimiter says otherwise.
    dir.Write("X.json", R"({"application_type": 1, "exclusion": true, "fields": [
        {"id": "x,y", "type": "string", "code": 100}]})");
    dir.Write("x.csv", "_id;x,y\nr1;a,b\n");
    // Split at the comma, the header would give "_id;x" and "y", neither of them in the schema.
    // --strict refuses such columns, so a wrong split fails the run instead of only causing a
    // warning.
    const CRunResult asked = RunKtran({"walk", "--delimiter", ";", "--strict", "--schema", "X.json", "x.csv"}, dir.Path());
    EXPECT_EQ(asked.strOut, "r1\n");
    EXPECT_EQ(asked.nStatus, 0) << asked.strErr;

    // The schema is supplied, so the doubled "-" is the only thing left to refuse, and both
    // commands must word it alike apart from their own name in the usage.
    for (const char* pszCommand : {"pair", "diff"}) {
        SCOPED_TRACE(pszCommand);
        const CRunResult both = RunKtran({pszCommand, "--schema", "S.json", "-", "-"}, dir.Path());
        EXPECT_EQ(both.strErr, std::string("ktran: A and B cannot both be read from stdin\nUsage: ktran ") +
                                   pszCommand + " [OPTIONS] A B (ktran " + pszCommand + " --help for more)\n");
        EXPECT_EQ(both.nStatus, 1);
    }
}

// A field that a fixed code keeps out of matching is named; a schema that
// compares nothing is called out, since then nothing can pair.
TEST(CsvAsPeopleHaveIt, WarnsAboutFieldsNeverCompared)
{
    struct CCase {
        const char* pszName;
        const char* pszSchema;
        // Everything expected on stderr before the summary, empty when no warning is due.
        const char* pszWarnings;
    };
    // Exclusion works by code, not by field: in the second case email's no_compare also takes name
    // out, since both have code 100, and that leaves nothing to compare. With exclusion off, code
    // 7 in the third case brings no warning.
    const CCase cases[] = {
        {"fixed code", R"({"application_type": 1, "exclusion": true, "fields": [
            {"id": "name", "type": "string", "code": 100}, {"id": "email", "type": "string", "code": 5}]})",
         "ktran: warning: field 'email': code 5 is never compared while exclusion is on\n"},
        {"code shared with a no_compare field", R"({"application_type": 1, "exclusion": true, "fields": [
            {"id": "name", "type": "string", "code": 100},
            {"id": "email", "type": "string", "code": 100, "flags": ["no_compare"]}]})",
         "ktran: warning: field 'name': code 100 is never compared while exclusion is on (field 'email' is "
         "no_compare with the same code)\n"
         "ktran: warning: no field is compared, so no record pairs (see docs/matching.md)\n"},
        {"fixed code without exclusion", R"({"application_type": 1, "exclusion": false, "fields": [
            {"id": "name", "type": "string", "code": 7}]})",
         ""},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        CScratchDir dir;
        dir.Write("S.json", test.pszSchema);
        // The first two schemas also have an email field that this file lacks; a missing column
        // adds no warning of its own.
        dir.Write("a.csv", "_id,name\na1,x\n");
        const CRunResult result = RunKtran({"pair", "--schema", "S.json", "a.csv", "a.csv"}, dir.Path());
        // Cuts stderr where the summary starts. If a run fails and prints no summary, find gives
        // npos and substr keeps the whole text, so the error message shows up in the mismatch.
        EXPECT_EQ(result.strErr.substr(0, result.strErr.find("ktran: A: ")), test.pszWarnings);
        EXPECT_EQ(result.nStatus, 0);
    }
}

} // namespace
