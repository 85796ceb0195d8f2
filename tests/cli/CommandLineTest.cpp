// The command line itself: help and version succeed, and a command line
// that cannot be run exits 1 with the usage on stderr and nothing on stdout.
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

// Exit status 1 tells a command line that cannot be run from refused input, which exits 2.
TEST(CommandLine, UnusableCommandLinesShowTheUsage)
{
    struct CCase {
        std::vector<std::string> args;
        const char* pszError;   // the first line on stderr
        const char* pszUsage;   // the usage line that follows
    };
    // The files named here are not created by the test: the complaint expected is about the
    // command line, not about a missing file. A near miss such as wlak gets a suggestion, whereas
    // merge gets the list of subcommands. With --input-format csv a .vcf name counts as CSV data
    // and so needs a schema. The usage line is that of the innermost subcommand recognised.
    const CCase cases[] = {
        {{}, "ktran: A subcommand is required", "Usage: ktran [OPTIONS] SUBCOMMAND"},
        {{"merge"}, "ktran: unknown subcommand 'merge' (expected pair, diff, walk, dump or schema)",
         "Usage: ktran [OPTIONS] SUBCOMMAND"},
        {{"wlak", "a.csv"}, "ktran: unknown subcommand 'wlak'; did you mean 'walk'?", "Usage: ktran [OPTIONS] SUBCOMMAND"},
        {{"schema"}, "ktran: A subcommand is required", "Usage: ktran schema [OPTIONS] SUBCOMMAND"},
        {{"pair", "--schema", "s.json", "a.csv"}, "ktran: B is required", "Usage: ktran pair [OPTIONS] A B"},
        {{"walk", "a.csv"}, "ktran: --schema is required for CSV data (ktran schema init a.csv drafts one)",
         "Usage: ktran walk [OPTIONS] FILE"},
        {{"pair", "--input-format", "csv", "a.vcf", "b.vcf"},
         "ktran: --schema is required for CSV data (ktran schema init a.vcf drafts one)", "Usage: ktran pair [OPTIONS] A B"},
        {{"walk", "--delimiter", "ab", "--schema", "s.json", "a.csv"},
         "ktran: --delimiter: expected one character or tab", "Usage: ktran walk [OPTIONS] FILE"},
        {{"pair", "--format", "xml", "--schema", "s.json", "a.csv", "b.csv"},
         "ktran: --format: xml not in {tsv,csv,json}", "Usage: ktran pair [OPTIONS] A B"},
        {{"pair", "--exclusion", "yes", "--schema", "s.json", "a.csv", "b.csv"},
         "ktran: --exclusion: yes not in {on,off}", "Usage: ktran pair [OPTIONS] A B"},
        {{"walk", "--app-type", "-3", "--schema", "s.json", "a.csv"}, "ktran: Could not convert: --app-type = -3",
         "Usage: ktran walk [OPTIONS] FILE"},
        {{"dump", "--records", "many", "--schema", "s.json", "a.csv"},
         "ktran: Could not convert: --records = many", "Usage: ktran dump [OPTIONS] FILE"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszError);
        const CRunResult result = RunKtran(test.args);
        // The first line must match in full; if stderr has no line break, find returns npos and
        // all of it is compared.
        EXPECT_EQ(result.strErr.substr(0, result.strErr.find('\n')), test.pszError);
        // The line breaks on both sides demand a complete line after the first one, so a longer
        // usage line that merely starts the same does not pass.
        EXPECT_NE(result.strErr.find(std::string("\n") + test.pszUsage + "\n"), std::string::npos) << result.strErr;
        EXPECT_EQ(result.strOut, "");
        EXPECT_EQ(result.nStatus, 1);
    }
}

} // namespace
