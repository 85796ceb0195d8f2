// The command line itself: help and version succeed, and a command line
// that cannot be run exits 1 with its error and a line of usage on stderr and
// nothing on stdout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KtranRun.h"

namespace {

// Successful runs must leave stderr empty and exit 0. Help is compared by its beginning only, so
// the list of options may change without touching this test, while the description and the usage
// line may not.
TEST(CommandLine, VersionAndHelpSucceedOnStdout)
{
    struct CCase {
        std::vector<std::string> args;
        const char* pszOutStart;
    };
    const CCase cases[] = {
        {{"--version"}, "ktran 1.0.0\n"},
        {{"--help"}, "Pairs, diffs, walks and dumps record files through the record database.\nUsage: ktran [OPTIONS] SUBCOMMAND"},
        {{"pair", "--help"}, "Pair each record of B with its matching record of A\nUsage: ktran pair [OPTIONS] A B"},
        {{"walk", "--help"}, "List record ids grouped by status (4, 3, 2, 1)\nUsage: ktran walk [OPTIONS] FILE"},
        {{"dump", "--help"}, "Print the database's dump of its schema and records\nUsage: ktran dump [OPTIONS] FILE"},
    };
    for (const CCase& test : cases) {
        // Reads args[0] unchecked, so each case here needs at least one argument.
        SCOPED_TRACE(test.args[0] + (test.args.size() > 1 ? " " + test.args[1] : ""));
        const CRunResult result = RunKtran(test.args);
        // An output shorter than the expected start is not an error for substr; it yields the
        // shorter text and the comparison fails.
        EXPECT_EQ(result.strOut.substr(0, std::string(test.pszOutStart).size()), test.pszOutStart);
        EXPECT_EQ(result.strErr, "");
        EXPECT_EQ(result.nStatus, 0);
    }
    // The prefix check above would accept further text after the version, so the whole output is
    // compared once more.
    EXPECT_EQ(RunKtran({"--version"}).strOut, "ktran 1.0.0\n");
}

// "Usage: ktran pair [OPTIONS] A B (ktran pair --help for more)": the one
// line of usage that follows the error.
std::string Usage(const std::string& strCommand, const std::string& strArguments)
{
    const std::string strPath = strCommand.empty() ? "ktran" : "ktran " + strCommand;
    return "Usage: " + strPath + " [OPTIONS] " + strArguments + " (" + strPath + " --help for more)";
}

// A command line that cannot be run gets its one error line and one line of
// usage, not the whole help, and status 1, whether the parser or the tool
// finds the fault. An unknown option or command is named, with the one it
// most likely misspells when one is close.
TEST(CommandLine, UnusableCommandLinesShowTheUsage)
{
    struct CCase {
        std::vector<std::string> args;
        const char* pszError;     // the first line on stderr
        std::string strUsage;     // the line that follows, the last
    };
    const std::string strTop = Usage("", "SUBCOMMAND");
    const std::string strPair = Usage("pair", "A B");
    const std::string strWalk = Usage("walk", "FILE");
    const CCase cases[] = {
        {{}, "ktran: A subcommand is required", strTop},
        {{"merge"}, "ktran: unknown command 'merge' (expected pair, diff, dedupe, walk, dump or schema)", strTop},
        {{"wlak", "a.csv"}, "ktran: unknown command 'wlak'; did you mean 'walk'?", strTop},
        {{"--bogus"}, "ktran: unknown option '--bogus'", strTop},
        {{"schema"}, "ktran: A subcommand is required", Usage("schema", "SUBCOMMAND")},
        {{"schema", "shwo", "vcard"}, "ktran: unknown command 'schema shwo'; did you mean 'schema show'?",
         Usage("schema", "SUBCOMMAND")},
        {{"schema", "draft", "a.csv"}, "ktran: unknown command 'schema draft' (expected init or show)",
         Usage("schema", "SUBCOMMAND")},
        {{"pair", "--schema", "s.json", "a.csv"}, "ktran: B is required", strPair},
        {{"walk", "a.vcf", "b.vcf"}, "ktran: The following argument was not expected: b.vcf", strWalk},
        {{"pair", "--shema", "x.json", "a", "b"}, "ktran: unknown option '--shema'; did you mean '--schema'?", strPair},
        {{"pair", "--shema=x.json", "a"}, "ktran: unknown option '--shema'; did you mean '--schema'?", strPair},
        {{"pair", "-schema", "x.json", "a", "b"}, "ktran: unknown option '-schema'; did you mean '--schema'?", strPair},
        {{"diff", "--explian", "a.vcf", "b.vcf"}, "ktran: unknown option '--explian'; did you mean '--explain'?",
         Usage("diff", "A B")},
        {{"dump", "--record", "2", "a.vcf"}, "ktran: unknown option '--record'; did you mean '--records'?",
         Usage("dump", "FILE")},
        {{"schema", "init", "--row", "5", "a.csv"}, "ktran: unknown option '--row'; did you mean '--rows'?",
         Usage("schema init", "FILE")},
        {{"walk", "--bogus", "a.vcf"}, "ktran: unknown option '--bogus'", strWalk},
        {{"walk", "-x", "a.vcf"}, "ktran: unknown option '-x'", strWalk},
        {{"walk", "a.csv"}, "ktran: --schema is required for CSV data (ktran schema init a.csv drafts one)", strWalk},
        {{"pair", "--input-format", "csv", "a.vcf", "b.vcf"},
         "ktran: --schema is required for CSV data (ktran schema init a.vcf drafts one)", strPair},
        {{"pair", "--schema", "s.json", "-", "-"}, "ktran: A and B cannot both be read from stdin", strPair},
        {{"diff", "-", "-"}, "ktran: A and B cannot both be read from stdin", Usage("diff", "A B")},
        {{"walk", "-o", "", "a.vcf"}, "ktran: --output: expected a file name", strWalk},
        {{"walk", "--delimiter", "ab", "--schema", "s.json", "a.csv"},
         "ktran: --delimiter: expected one character or tab", strWalk},
        {{"pair", "--format", "xml", "--schema", "s.json", "a.csv", "b.csv"},
         "ktran: --format: xml not in {tsv,csv,json}", strPair},
        {{"pair", "--exclusion", "yes", "--schema", "s.json", "a.csv", "b.csv"},
         "ktran: --exclusion: yes not in {on,off}", strPair},
        {{"walk", "--app-type", "-3", "--schema", "s.json", "a.csv"}, "ktran: Could not convert: --app-type = -3",
         strWalk},
        {{"dump", "--records", "many", "--schema", "s.json", "a.csv"},
         "ktran: Could not convert: --records = many", Usage("dump", "FILE")},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszError);
        const CRunResult result = RunKtran(test.args);
        EXPECT_EQ(result.strErr, test.pszError + ("\n" + test.strUsage) + "\n");
        EXPECT_EQ(result.strOut, "");
        EXPECT_EQ(result.nStatus, 1);
    }
}

} // namespace
