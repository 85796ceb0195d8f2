// ktran walk: records grouped by status 4, 3, 2, 1; with --sort each group
// after the first in date order, for the application types that sort.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KtranRun.h"

namespace {

struct CWalkCase {
    const char* pszName;
    std::vector<std::string> options;
    std::string strOut;
};

// The calendar's groups: status 4 c2 c8, status 3 c5, status 2 c3 c7,
// status 1 c1 c4 c6 c9 (c9 has no date, which sorts first).
const std::vector<CWalkCase> g_aWalkCases = {
    {"file order within each status", {}, "c2\nc8\nc5\nc3\nc7\nc1\nc4\nc6\nc9\n"},
    // Application type 2 sorts by the date (code 8) and the time (code 9).
    {"sorted by date and time", {"--sort"}, "c2\nc8\nc5\nc7\nc3\nc9\nc6\nc4\nc1\n"},
    // Type 3 sorts by the date alone: c1 and c4 share a day, and the
    // exchange sort leaves equal days c1 before c4 here.
    {"sorted by date alone", {"--sort", "--app-type", "3"}, "c2\nc8\nc5\nc3\nc7\nc9\nc6\nc1\nc4\n"},
    {"other types do not sort", {"--sort", "--app-type", "1"}, "c2\nc8\nc5\nc3\nc7\nc1\nc4\nc6\nc9\n"},
};

TEST(Walk, CalendarWalksByStatusThenDate)
{
    for (const CWalkCase& test : g_aWalkCases) {
        SCOPED_TRACE(test.pszName);
        std::vector<std::string> args = {"walk", "--schema", ExamplesDir() + "/calendar/schema.json"};
        args.insert(args.end(), test.options.begin(), test.options.end());
        args.push_back(ExamplesDir() + "/calendar/events.csv");
        const CRunResult result = RunKtran(args);
        EXPECT_EQ(result.strOut, test.strOut);
        EXPECT_EQ(result.strErr, "");
        EXPECT_EQ(result.nStatus, 0);
    }
}

TEST(Walk, HeaderOnlyFileWalksNothing)
{
    CScratchDir dir;
    dir.Write("S.json", ReadFile(ExamplesDir() + "/calendar/schema.json"));
    dir.Write("e.csv", "_id,_status,subject\n");
    const CRunResult result = RunKtran({"walk", "--sort", "--schema", "S.json", "e.csv"}, dir.Path());
    EXPECT_EQ(result.strOut, "");
    EXPECT_EQ(result.strErr, "");
    EXPECT_EQ(result.nStatus, 0);
}

} // namespace
