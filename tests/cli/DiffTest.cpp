// ktran diff, --explain, pair --unpaired-a and the JSON walk and dump: whole
// outputs, so that a change in any line, order or count shows.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "KtranRun.h"

namespace {

// Builds ktran command lines, runs them through RunKtran and holds the captured stdout, stderr and
// exit status against expected text written out in the tests. Small helpers turn file names into
// paths and append the schema and the two tables to a subcommand and its options. Where the
// example tables don't show a case, a test writes its own schema and CSV files into a CScratchDir
// and hands that directory to RunKtran as second argument. The tests share constant data and no
// mutable state. The expected texts follow the contents and record order of the example files, so
// an edit to an example has to be carried over here.
std::string Sync(const std::string& strFile) { return ExamplesDir() + "/sync/" + strFile; }
std::string Explained(const std::string& strFile) { return FixturesDir() + "/explain/" + strFile; }

// The command line of strCommand with its options over the contacts example.
std::vector<std::string> OnContacts(const std::string& strCommand, const std::vector<std::string>& options)
{
    // The subcommand has to be the first argument, so it seeds the vector before the options are
    // put behind it.
    std::vector<std::string> args = {strCommand};
    args.insert(args.end(), options.begin(), options.end());
    // The two tables are positional: the first file is A, the second B. Swapping them would turn
    // new records into gone ones and reverse each "old" -> "new" line.
    args.insert(args.end(), {"--schema", Sync("contacts.json"), Sync("contacts-a.csv"), Sync("contacts-b.csv")});
    return args;
}

std::vector<std::string> ContactsDiff(const std::vector<std::string>& options) { return OnContacts("diff", options); }

// The command line over the fixture with one record of B for each reason.
std::vector<std::string> OnExplained(std::vector<std::string> command)
{
    // The vector is taken by value, so the caller's list is extended as a copy and returned. It
    // must already hold the subcommand and its options, since the schema and the tables go at the
    // end: {"pair", "--explain"} becomes pair --explain --schema schema.json a.csv b.csv, with
    // full paths.
    command.insert(command.end(), {"--schema", Explained("schema.json"), Explained("a.csv"), Explained("b.csv")});
    return command;
}

// One run of diff over the contacts example: the label shown when the case fails, the options
// placed after the subcommand, and the whole stdout expected from them.
struct CFormatCase {
    const char* pszName;
    std::vector<std::string> options;
    std::string strOut;
};

// The contacts example shows every kind: b1 same, b2 equal only leniently
// on its compared fields, b3 changed in a field never compared, b4 new, b5
// claiming a4 a second time, a3 and a5 gone.
const std::vector<CFormatCase> g_aFormatCases = {
    {"text",
     {"--color", "never"},
     "same b1 = a1\n"
     "changed b2 = a2\n"
     "    name: \"O'Brien, Pat\" -> \"obrien pat\"\n"
     "    email: \"pat@example.com\" -> \"PAT@example.com\"\n"
     "    phone: \"555 0102\" -> \"555 0199\"\n"
     "    modified: \"2026-12-02 09:00:00\" -> \"2026-12-20 18:45:00\"\n"
     "changed b3 = a4\n"
     "    modified: \"2026-12-04 09:00:00\" -> \"2026-12-21 08:00:00\"\n"
     "new b4\n"
     "changed b5 = a4\n"
     "    name: \"Sam Taylor\" -> \"SAM TAYLOR\"\n"
     "    phone: \"555 0104\" -> (none)\n"
     "    modified: \"2026-12-04 09:00:00\" -> \"2026-12-22 10:00:00\"\n"
     "gone a3\n"
     "gone a5\n"
     "claimed twice a4 by b3, b5\n"},
    {"text in colour",
     {"--color", "always"},
     "\x1b[2msame\x1b[0m b1 = a1\n"
     "\x1b[33mchanged\x1b[0m b2 = a2\n"
     "    name: \"O'Brien, Pat\" -> \"obrien pat\"\n"
     "    email: \"pat@example.com\" -> \"PAT@example.com\"\n"
     "    phone: \"555 0102\" -> \"555 0199\"\n"
     "    modified: \"2026-12-02 09:00:00\" -> \"2026-12-20 18:45:00\"\n"
     "\x1b[33mchanged\x1b[0m b3 = a4\n"
     "    modified: \"2026-12-04 09:00:00\" -> \"2026-12-21 08:00:00\"\n"
     "\x1b[32mnew\x1b[0m b4\n"
     "\x1b[33mchanged\x1b[0m b5 = a4\n"
     "    name: \"Sam Taylor\" -> \"SAM TAYLOR\"\n"
     "    phone: \"555 0104\" -> (none)\n"
     "    modified: \"2026-12-04 09:00:00\" -> \"2026-12-22 10:00:00\"\n"
     "\x1b[31mgone\x1b[0m a3\n"
     "\x1b[31mgone\x1b[0m a5\n"
     "\x1b[35mclaimed twice\x1b[0m a4 by b3, b5\n"},
    {"tsv",
     {"--format", "tsv"},
     "kind\tb\ta\tfield\ta_value\tb_value\twhy\n"
     "same\tb1\ta1\t\t\t\t\n"
     "changed\tb2\ta2\tname\tO'Brien, Pat\tobrien pat\t\n"
     "changed\tb2\ta2\temail\tpat@example.com\tPAT@example.com\t\n"
     "changed\tb2\ta2\tphone\t555 0102\t555 0199\t\n"
     "changed\tb2\ta2\tmodified\t2026-12-02 09:00:00\t2026-12-20 18:45:00\t\n"
     "changed\tb3\ta4\tmodified\t2026-12-04 09:00:00\t2026-12-21 08:00:00\t\n"
     "new\tb4\t\t\t\t\t\n"
     "changed\tb5\ta4\tname\tSam Taylor\tSAM TAYLOR\t\n"
     "changed\tb5\ta4\tphone\t555 0104\t\t\n"
     "changed\tb5\ta4\tmodified\t2026-12-04 09:00:00\t2026-12-22 10:00:00\t\n"
     "gone\t\ta3\t\t\t\t\n"
     "gone\t\ta5\t\t\t\t\n"
     "claimed twice\tb3\ta4\t\t\t\t\n"
     "claimed twice\tb5\ta4\t\t\t\t\n"},
    {"json",
     {"--format", "json"},
     "{\"kind\":\"same\",\"b\":\"b1\",\"a\":\"a1\"}\n"
     "{\"kind\":\"changed\",\"b\":\"b2\",\"a\":\"a2\",\"fields\":[{\"field\":\"name\",\"a\":\"O'Brien, Pat\",\"b\":\"obrien pat\"},{\"field\":\"email\",\"a\":\"pat@example.com\",\"b\":\"PAT@example.com\"},{\"field\":\"phone\",\"a\":\"555 0102\",\"b\":\"555 0199\"},{\"field\":\"modified\",\"a\":\"2026-12-02 09:00:00\",\"b\":\"2026-12-20 18:45:00\"}]}\n"
     "{\"kind\":\"changed\",\"b\":\"b3\",\"a\":\"a4\",\"fields\":[{\"field\":\"modified\",\"a\":\"2026-12-04 09:00:00\",\"b\":\"2026-12-21 08:00:00\"}]}\n"
     "{\"kind\":\"new\",\"b\":\"b4\"}\n"
     "{\"kind\":\"changed\",\"b\":\"b5\",\"a\":\"a4\",\"fields\":[{\"field\":\"name\",\"a\":\"Sam Taylor\",\"b\":\"SAM TAYLOR\"},{\"field\":\"phone\",\"a\":\"555 0104\",\"b\":null},{\"field\":\"modified\",\"a\":\"2026-12-04 09:00:00\",\"b\":\"2026-12-22 10:00:00\"}]}\n"
     "{\"kind\":\"gone\",\"a\":\"a3\"}\n"
     "{\"kind\":\"gone\",\"a\":\"a5\"}\n"
     "{\"kind\":\"claimed twice\",\"a\":\"a4\",\"b\":[\"b3\",\"b5\"]}\n"},
};

// The four cases differ in layout but describe the same result: records of B in file order, then
// the records of A nobody claimed, then those claimed more than once. TSV spreads a changed record
// over one row per differing field, so b2 takes four rows there and a single object in JSON.
TEST(Diff, EveryFormatOfTheContactsExample)
{
    for (const CFormatCase& test : g_aFormatCases) {
        // Names the case in the failure message; without it a failed comparison in the loop would
        // not tell which format broke.
        SCOPED_TRACE(test.pszName);
        const CRunResult result = RunKtran(ContactsDiff(test.options));
        EXPECT_EQ(result.strOut, test.strOut);
        // The warning and the summary go to stderr and don't depend on the format, so one text
        // serves all cases. The counts add up from both sides: 1 same, 3 changed and 1 new are the
        // five records of B, while a1, a2 and a4 are claimed and 2 are gone, the five of A. b3 and
        // b5 both count as changed although they share a4.
        EXPECT_EQ(result.strErr, "ktran: warning: field 'modified': code 7 is never compared while exclusion is on\n"
                                 "ktran: A: 5 records, B: 5 records; same: 1, changed: 3, new: 1, gone: 2, claimed twice: 1\n");
        // Differences alone leave the status at 0; it takes --exit-code to turn them into 1.
        EXPECT_EQ(result.nStatus, 0);
    }
}

// As diff does: 1 only under --exit-code and only when something differs.
TEST(Diff, ExitCodeSaysWhetherAnythingDiffers)
{
    EXPECT_EQ(RunKtran(ContactsDiff({"--exit-code"})).nStatus, 1);
    // The same file on both sides must give no difference at all, which also needs each record to
    // find its twin under the schema's comparison rules.
    const CRunResult same =
        RunKtran({"diff", "--exit-code", "--schema", Sync("contacts.json"), Sync("contacts-a.csv"), Sync("contacts-a.csv")});
    EXPECT_EQ(same.nStatus, 0);
    // Only the summary is compared: rfind cuts off whatever stands before it, such as the warning
    // about the modified field. Should the summary be absent, substr is called with npos and
    // throws, so the test still fails.
    EXPECT_EQ(same.strErr.substr(same.strErr.rfind("ktran: A:")),
              "ktran: A: 5 records, B: 5 records; same: 5, changed: 0, new: 0, gone: 0, claimed twice: 0\n");
}

// The calendar pair: a start written another way is no change, the same day
// at another time makes a new event, and a lenient subject claims e2 again.
TEST(Diff, CalendarPairWithExplanations)
{
    // --color never fixes the plain form of the text. --explain adds the indented lines under f3,
    // the one record of B without a twin; the changed records look the same as they would without
    // it.
    const CRunResult result = RunKtran({"diff", "--color", "never", "--explain", "--schema", Sync("calendar.json"),
                                        Sync("calendar-a.csv"), Sync("calendar-b.csv")});
    // e3 is named as the closest to f3 and still listed as gone, because being closest is no
    // claim. f4 pairs with e2 since "stand-up" and "Standup" compare equal leniently, yet it is
    // reported as changed because the written texts differ.
    EXPECT_EQ(result.strOut,
              "same f1 = e1\n"
              "changed f2 = e2\n"
              "    location: \"Room 4\" -> \"Room 5\"\n"
              "new f3\n"
              "    closest e3, agreeing on 1 of 2 compared fields\n"
              "    start: \"2026-12-21 11:00:00\" vs \"2026-12-21 14:00:00\": the same day at another time\n"
              "changed f4 = e2\n"
              "    subject: \"Standup\" -> \"stand-up\"\n"
              "gone e3\n"
              "gone e4\n"
              "claimed twice e2 by f2, f4\n");
    // f2 and f4 are two changed records on one twin, so A has e1 and e2 claimed and 2 gone, which
    // makes its 4 records, while B has 1 + 2 + 1.
    EXPECT_EQ(result.strErr,
              "ktran: A: 4 records, B: 4 records; same: 1, changed: 2, new: 1, gone: 2, claimed twice: 1\n");
    EXPECT_EQ(result.nStatus, 0);
}

// One record of B for each reason a compared field fails, and one that
// agrees with nothing (the first record of A is then the closest).
TEST(Explain, EachReasonOnItsFixture)
{
    // In the default format, pair keeps its explanations out of the result: stdout holds just the
    // id pairs, with "-" for no twin, and the reasons go to stderr before the summary. A program
    // reading the pairs therefore gets the same lines with or without --explain.
    const CRunResult pair = RunKtran(OnExplained({"pair", "--explain"}));
    EXPECT_EQ(pair.strOut, "y1\t-\ny2\t-\ny3\t-\ny4\t-\ny5\t-\ny6\t-\n");
    // A reason is given for each compared field that disagrees, so the number of lines is the
    // compared count less the agreeing one: 4 - 3 = 1 for y1, 4 - 0 = 4 for y6. The quotes matter:
    // "" for y3 is a text that is there but empty, (none) for y5 is no value at all.
    EXPECT_EQ(pair.strErr,
              "ktran: y1 has no twin\n"
              "ktran:     closest x1, agreeing on 3 of 4 compared fields\n"
              "ktran:     name: \"Smith J\" vs \"Smith:J\": a colon counts: only the strip set is ignored\n"
              "ktran: y2 has no twin\n"
              "ktran:     closest x2, agreeing on 3 of 4 compared fields\n"
              "ktran:     name: \"Müller\" vs \"MÜLLER\": a non-ASCII letter counts: case is ignored for A to Z only\n"
              "ktran: y3 has no twin\n"
              "ktran:     closest x3, agreeing on 3 of 4 compared fields\n"
              "ktran:     subject: \"\" vs \"\": code 711: two empty texts never match\n"
              "ktran: y4 has no twin\n"
              "ktran:     closest x4, agreeing on 3 of 4 compared fields\n"
              "ktran:     start: \"2026-01-08 12:00:00\" vs \"2026-01-08 13:30:00\": the same day at another time\n"
              "ktran: y5 has no twin\n"
              "ktran:     closest x5, agreeing on 3 of 4 compared fields\n"
              "ktran:     phone: (none) vs \"555 5\": no value in A\n"
              "ktran: y6 has no twin\n"
              "ktran:     closest x1, agreeing on 0 of 4 compared fields\n"
              "ktran:     name: \"Smith J\" vs \"Nobody\": the texts differ\n"
              "ktran:     subject: \"Call\" vs \"Nothing\": the texts differ\n"
              "ktran:     start: \"2026-01-05 10:00:00\" vs \"2030-01-01 00:00:00\": the values differ\n"
              "ktran:     phone: \"555 1\" vs \"0\": the texts differ\n"
              "ktran: A: 5 records, B: 6 records, paired: 0, unpaired: 6, claimed twice: 0\n");

    // diff puts the explanation into its own output, here as a closest object inside the record of
    // kind new. The reasons are worded as in the pair run above, so a change of wording has to be
    // made in each of the three expected texts.
    const CRunResult json = RunKtran(OnExplained({"diff", "--explain", "--format", "json"}));
    // JSON keeps the two kinds of nothing apart: y3 has "" on both sides, y5 has null in A. The
    // five gone records follow because not one of x1 to x5 was claimed, however close it came.
    EXPECT_EQ(json.strOut,
              "{\"kind\":\"new\",\"b\":\"y1\",\"closest\":{\"a\":\"x1\",\"agreeing\":3,\"compared\":4,\"fields\":[{\"field\":\"name\",\"a\":\"Smith J\",\"b\":\"Smith:J\",\"why\":\"a colon counts: only the strip set is ignored\"}]}}\n"
              "{\"kind\":\"new\",\"b\":\"y2\",\"closest\":{\"a\":\"x2\",\"agreeing\":3,\"compared\":4,\"fields\":[{\"field\":\"name\",\"a\":\"Müller\",\"b\":\"MÜLLER\",\"why\":\"a non-ASCII letter counts: case is ignored for A to Z only\"}]}}\n"
              "{\"kind\":\"new\",\"b\":\"y3\",\"closest\":{\"a\":\"x3\",\"agreeing\":3,\"compared\":4,\"fields\":[{\"field\":\"subject\",\"a\":\"\",\"b\":\"\",\"why\":\"code 711: two empty texts never match\"}]}}\n"
              "{\"kind\":\"new\",\"b\":\"y4\",\"closest\":{\"a\":\"x4\",\"agreeing\":3,\"compared\":4,\"fields\":[{\"field\":\"start\",\"a\":\"2026-01-08 12:00:00\",\"b\":\"2026-01-08 13:30:00\",\"why\":\"the same day at another time\"}]}}\n"
              "{\"kind\":\"new\",\"b\":\"y5\",\"closest\":{\"a\":\"x5\",\"agreeing\":3,\"compared\":4,\"fields\":[{\"field\":\"phone\",\"a\":null,\"b\":\"555 5\",\"why\":\"no value in A\"}]}}\n"
              "{\"kind\":\"new\",\"b\":\"y6\",\"closest\":{\"a\":\"x1\",\"agreeing\":0,\"compared\":4,\"fields\":[{\"field\":\"name\",\"a\":\"Smith J\",\"b\":\"Nobody\",\"why\":\"the texts differ\"},{\"field\":\"subject\",\"a\":\"Call\",\"b\":\"Nothing\",\"why\":\"the texts differ\"},{\"field\":\"start\",\"a\":\"2026-01-05 10:00:00\",\"b\":\"2030-01-01 00:00:00\",\"why\":\"the values differ\"},{\"field\":\"phone\",\"a\":\"555 1\",\"b\":\"0\",\"why\":\"the texts differ\"}]}}\n"
              "{\"kind\":\"gone\",\"a\":\"x1\"}\n"
              "{\"kind\":\"gone\",\"a\":\"x2\"}\n"
              "{\"kind\":\"gone\",\"a\":\"x3\"}\n"
              "{\"kind\":\"gone\",\"a\":\"x4\"}\n"
              "{\"kind\":\"gone\",\"a\":\"x5\"}\n");

    // TSV has no nesting, so a closest record becomes rows of its own after the new row, one for
    // each disagreeing field, and the agreeing and compared counts are left out.
    const CRunResult tsv = RunKtran(OnExplained({"diff", "--explain", "--format", "tsv"}));
    // An empty text and a missing value both come out as an empty cell, so the rows of y3 and y5
    // can be told apart only by the why column. Every row keeps seven columns, which is why new
    // and gone rows end in a run of tabs.
    EXPECT_EQ(tsv.strOut,
              "kind\tb\ta\tfield\ta_value\tb_value\twhy\n"
              "new\ty1\t\t\t\t\t\n"
              "closest\ty1\tx1\tname\tSmith J\tSmith:J\ta colon counts: only the strip set is ignored\n"
              "new\ty2\t\t\t\t\t\n"
              "closest\ty2\tx2\tname\tMüller\tMÜLLER\ta non-ASCII letter counts: case is ignored for A to Z only\n"
              "new\ty3\t\t\t\t\t\n"
              "closest\ty3\tx3\tsubject\t\t\tcode 711: two empty texts never match\n"
              "new\ty4\t\t\t\t\t\n"
              "closest\ty4\tx4\tstart\t2026-01-08 12:00:00\t2026-01-08 13:30:00\tthe same day at another time\n"
              "new\ty5\t\t\t\t\t\n"
              "closest\ty5\tx5\tphone\t\t555 5\tno value in A\n"
              "new\ty6\t\t\t\t\t\n"
              "closest\ty6\tx1\tname\tSmith J\tNobody\tthe texts differ\n"
              "closest\ty6\tx1\tsubject\tCall\tNothing\tthe texts differ\n"
              "closest\ty6\tx1\tstart\t2026-01-05 10:00:00\t2030-01-01 00:00:00\tthe values differ\n"
              "closest\ty6\tx1\tphone\t555 1\t0\tthe texts differ\n"
              "gone\t\tx1\t\t\t\t\n"
              "gone\t\tx2\t\t\t\t\n"
              "gone\t\tx3\t\t\t\t\n"
              "gone\t\tx4\t\t\t\t\n"
              "gone\t\tx5\t\t\t\t\n");
}

// The explanation is the tool's own: it never changes what pairs.
TEST(Explain, LeavesThePairsAsTheyAre)
{
    // The two runs are compared with each other rather than with a fixed text, so the check holds
    // for whatever the example pairs to; only stdout is compared, since --explain adds lines to
    // stderr.
    EXPECT_EQ(RunKtran(OnContacts("pair", {"--explain"})).strOut, RunKtran(OnContacts("pair", {})).strOut);
    // With JSON the explanation does enter stdout, but only as a closest member on the record
    // without a twin; the ids beside it stay as they were. For b4 two fields are compared and one
    // agrees: the email differs from that of a3. The phone isn't among the compared fields, which
    // is why b2 can pair with a2 although their phones differ.
    EXPECT_EQ(RunKtran(OnContacts("pair", {"--format", "json", "--explain"})).strOut,
              "[\n"
              "  {\n"
              "    \"b\": \"b1\",\n"
              "    \"a\": \"a1\"\n"
              "  },\n"
              "  {\n"
              "    \"b\": \"b2\",\n"
              "    \"a\": \"a2\"\n"
              "  },\n"
              "  {\n"
              "    \"b\": \"b3\",\n"
              "    \"a\": \"a4\"\n"
              "  },\n"
              "  {\n"
              "    \"b\": \"b4\",\n"
              "    \"a\": null,\n"
              "    \"closest\": {\n"
              "      \"a\": \"a3\",\n"
              "      \"agreeing\": 1,\n"
              "      \"compared\": 2,\n"
              "      \"fields\": [\n"
              "        {\n"
              "          \"field\": \"email\",\n"
              "          \"a\": \"li.wei@example.com\",\n"
              "          \"b\": \"wei.li@example.com\",\n"
              "          \"why\": \"the texts differ\"\n"
              "        }\n"
              "      ]\n"
              "    }\n"
              "  },\n"
              "  {\n"
              "    \"b\": \"b5\",\n"
              "    \"a\": \"a4\"\n"
              "  }\n"
              "]\n");
}

// --unpaired-a appends the records of A that no record of B claimed, in file order, after all
// records of B. For the contacts these are a3 and a5; a4 is claimed twice and so is not among
// them.
TEST(Pair, UnpairedAFollowInEachFormat)
{
    // The missing side is written in the way of each format: "-" in TSV, an empty cell in CSV,
    // null in JSON. CSV also has a header and ends its lines with CRLF, whereas this TSV has
    // neither, unlike the TSV of diff, which starts with a header.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tsv",
         "b1\ta1\n"
         "b2\ta2\n"
         "b3\ta4\n"
         "b4\t-\n"
         "b5\ta4\n"
         "-\ta3\n"
         "-\ta5\n"},
        {"csv",
         "b,a\r\n"
         "b1,a1\r\n"
         "b2,a2\r\n"
         "b3,a4\r\n"
         "b4,\r\n"
         "b5,a4\r\n"
         ",a3\r\n"
         ",a5\r\n"},
        {"json",
         "[\n"
         "  {\n"
         "    \"b\": \"b1\",\n"
         "    \"a\": \"a1\"\n"
         "  },\n"
         "  {\n"
         "    \"b\": \"b2\",\n"
         "    \"a\": \"a2\"\n"
         "  },\n"
         "  {\n"
         "    \"b\": \"b3\",\n"
         "    \"a\": \"a4\"\n"
         "  },\n"
         "  {\n"
         "    \"b\": \"b4\",\n"
         "    \"a\": null\n"
         "  },\n"
         "  {\n"
         "    \"b\": \"b5\",\n"
         "    \"a\": \"a4\"\n"
         "  },\n"
         "  {\n"
         "    \"b\": null,\n"
         "    \"a\": \"a3\"\n"
         "  },\n"
         "  {\n"
         "    \"b\": null,\n"
         "    \"a\": \"a5\"\n"
         "  }\n"
         "]\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.first);
        const CRunResult result = RunKtran(OnContacts("pair", {"--unpaired-a", "--format", test.first}));
        EXPECT_EQ(result.strOut, test.second);
        // The summary counts records of B, so the option doesn't alter it: paired is 4 because b3
        // and b5 each count although both lead to a4, and unpaired is 1 for b4, without a3 and a5.
        // rfind skips anything printed before that line.
        EXPECT_EQ(result.strErr.substr(result.strErr.rfind("ktran: A:")),
                  "ktran: A: 5 records, B: 5 records, paired: 4, unpaired: 1, claimed twice: 1\n");
    }
}

// A sorting walk shows the key each record was sorted by: for application
// type 2 the day of code 8 with the time of code 9, 1899-12-30 without a
// date; status 4 is never sorted and has none. Type 3 sorts by code 11.
TEST(RecordsAsJson, WalkWithSortKeys)
{
    // This schema keeps day and time in two fields, so the key has to be put together from both;
    // the calendar pair further down has one field for them.
    const CRunResult type2 = RunKtran({"walk", "--sort", "--format", "json", "--schema",
                                       ExamplesDir() + "/calendar/schema.json", ExamplesDir() + "/calendar/events.csv"});
    // Groups come out by status from 4 down to 1, and the key ascends within a group. c2 stands
    // before c8 although its day is later, because status 4 is left as it was. c9 has neither date
    // nor time, so its key falls to 1899-12-30 00:00:00 and puts it ahead of c6, c4 and c1, while
    // its values still show null.
    EXPECT_EQ(type2.strOut,
              "{\"id\":\"c2\",\"status\":4,\"values\":{\"subject\":\"Team offsite\",\"start_date\":\"2026-12-28\",\"start_time\":\"09:00:00\"}}\n"
              "{\"id\":\"c8\",\"status\":4,\"values\":{\"subject\":\"Holiday party\",\"start_date\":\"2026-12-19\",\"start_time\":\"19:00:00\"}}\n"
              "{\"id\":\"c5\",\"status\":3,\"sort_key\":\"2026-12-24 07:05:00\",\"values\":{\"subject\":\"Flight to Lisbon\",\"start_date\":\"2026-12-24\",\"start_time\":\"07:05:00\"}}\n"
              "{\"id\":\"c7\",\"status\":2,\"sort_key\":\"2026-12-21 08:30:00\",\"values\":{\"subject\":\"Call with Ana\",\"start_date\":\"2026-12-21\",\"start_time\":\"08:30:00\"}}\n"
              "{\"id\":\"c3\",\"status\":2,\"sort_key\":\"2026-12-21 11:00:00\",\"values\":{\"subject\":\"Budget review\",\"start_date\":\"2026-12-21\",\"start_time\":\"11:00:00\"}}\n"
              "{\"id\":\"c9\",\"status\":1,\"sort_key\":\"1899-12-30 00:00:00\",\"values\":{\"subject\":\"Someday\",\"start_date\":null,\"start_time\":null}}\n"
              "{\"id\":\"c6\",\"status\":1,\"sort_key\":\"2026-12-20 18:00:00\",\"values\":{\"subject\":\"Gym\",\"start_date\":\"2026-12-20\",\"start_time\":\"18:00:00\"}}\n"
              "{\"id\":\"c4\",\"status\":1,\"sort_key\":\"2026-12-22 09:15:00\",\"values\":{\"subject\":\"Standup\",\"start_date\":\"2026-12-22\",\"start_time\":\"09:15:00\"}}\n"
              "{\"id\":\"c1\",\"status\":1,\"sort_key\":\"2026-12-22 15:30:00\",\"values\":{\"subject\":\"Dentist\",\"start_date\":\"2026-12-22\",\"start_time\":\"15:30:00\"}}\n");
    const CRunResult type3 =
        RunKtran({"walk", "--sort", "--format", "json", "--schema", Sync("calendar.json"), Sync("calendar-a.csv")});
    // Here the key equals the start field as it stands. e2 comes before e1 as 09:15 is earlier
    // than 15:30 on the same day, and e4 with status 4 carries no key.
    EXPECT_EQ(type3.strOut,
              "{\"id\":\"e4\",\"status\":4,\"values\":{\"subject\":\"Team offsite\",\"start\":\"2026-12-28 09:00:00\",\"location\":\"Lake house\"}}\n"
              "{\"id\":\"e3\",\"status\":2,\"sort_key\":\"2026-12-21 11:00:00\",\"values\":{\"subject\":\"Budget review\",\"start\":\"2026-12-21 11:00:00\",\"location\":\"Room 1\"}}\n"
              "{\"id\":\"e2\",\"status\":1,\"sort_key\":\"2026-12-22 09:15:00\",\"values\":{\"subject\":\"Standup\",\"start\":\"2026-12-22 09:15:00\",\"location\":\"Room 4\"}}\n"
              "{\"id\":\"e1\",\"status\":1,\"sort_key\":\"2026-12-22 15:30:00\",\"values\":{\"subject\":\"Dentist\",\"start\":\"2026-12-22 15:30:00\",\"location\":\"Clinic\"}}\n");
    // Without --sort the groups keep file order and no key applies.
    const CRunResult unsorted = RunKtran({"walk", "--format", "json", "--schema", Sync("calendar.json"), Sync("calendar-a.csv")});
    EXPECT_EQ(unsorted.strOut.find("sort_key"), std::string::npos);
}

// Numbers and booleans as JSON values, other values as written, a field
// without a value null; --records and --fields limit it like the dump.
TEST(RecordsAsJson, DumpTypedValues)
{
    CScratchDir dir;
    // One field for each type to be written. The order of the fields matters: it is the order of
    // the members under values, and --fields counts along it.
    dir.Write("s.json", R"({"application_type": 1, "exclusion": false, "fields": [
        {"id": "n", "type": "integer", "code": 100}, {"id": "x", "type": "float", "code": 101},
        {"id": "ok", "type": "boolean", "code": 102}, {"id": "when", "type": "date", "code": 103},
        {"id": "s", "type": "string", "code": 104}]})");
    // In r1 the last cell is a quoted empty text, in r2 most cells are bare and empty, which is
    // how the CSV tells "" from no value. The \t in r2 is a real tab inside the cell. r3 is there
    // to be cut off by --records 2.
    dir.Write("d.csv", "_id,_status,n,x,ok,when,s\nr1,3,-7,1.50,TRUE,2026-02-03,\"\"\nr2,,,,0,,tab\there\nr3,1,1,1,1,,x\n");
    const CRunResult result = RunKtran({"dump", "--format", "json", "--records", "2", "--schema", "s.json", "d.csv"}, dir.Path());
    // 1.50 loses its trailing zero because it is written as a number, TRUE and 0 become true and
    // false, and the date stays a string. The blank status of r2 comes out as 1. The tab must be
    // escaped as \t, since JSON allows no raw control character inside a string.
    EXPECT_EQ(result.strOut,
              "{\"id\":\"r1\",\"status\":3,\"values\":{\"n\":-7,\"x\":1.5,\"ok\":true,\"when\":\"2026-02-03\",\"s\":\"\"}}\n"
              "{\"id\":\"r2\",\"status\":1,\"values\":{\"n\":null,\"x\":null,\"ok\":false,\"when\":null,\"s\":\"tab\\there\"}}\n");
    // Both limits at once: one record, and of its fields the first two of the schema, n and x.
    const CRunResult fields =
        RunKtran({"dump", "--format", "json", "--records", "1", "--fields", "2", "--schema", "s.json", "d.csv"}, dir.Path());
    EXPECT_EQ(fields.strOut, "{\"id\":\"r1\",\"status\":3,\"values\":{\"n\":-7,\"x\":1.5}}\n");
}

// --fold: Unicode case and compatibility forms fold for unicode, accents
// only for accents; the module's own rule stays ASCII-only, and diff still
// shows what was written.
TEST(Fold, UnicodeAndAccents)
{
    CScratchDir dir;
    dir.Write("s.json", R"({"application_type": 1, "exclusion": true, "fields": [{"id": "name", "type": "string", "code": 100}]})");
    // Each name tests one folding: é against É is case outside ASCII, ß against SS changes the
    // length of the text, and the first letter of a3 is the single ligature character that stands
    // for f and i. b4 without its accent is the one that sets accents apart from unicode.
    dir.Write("a.csv", "_id,name\na1,Café\na2,Straße\na3,ﬁle\n");
    dir.Write("b.csv", "_id,name\nb1,CAFÉ\nb2,STRASSE\nb3,FILE\nb4,Cafe\n");
    // With none nothing pairs, since each pair differs in some non-ASCII character. unicode brings
    // b1 to b3 together and leaves b4 alone. accents keeps those foldings and adds b4, which then
    // claims a1 a second time beside b1.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"none", "b1\t-\nb2\t-\nb3\t-\nb4\t-\n"},
        {"unicode", "b1\ta1\nb2\ta2\nb3\ta3\nb4\t-\n"},
        {"accents", "b1\ta1\nb2\ta2\nb3\ta3\nb4\ta1\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.first);
        EXPECT_EQ(RunKtran({"pair", "--fold", test.first, "--schema", "s.json", "a.csv", "b.csv"}, dir.Path()).strOut,
                  test.second);
    }
    // Folding decides who is whose twin, not whether the twin is unchanged: the three pairs are
    // found under unicode, yet each is reported as changed because the texts are compared as
    // written. b4 stays new, as its missing accent isn't folded here.
    const CRunResult diff = RunKtran({"diff", "--fold", "unicode", "--schema", "s.json", "a.csv", "b.csv"}, dir.Path());
    EXPECT_EQ(diff.strOut, "changed b1 = a1\n    name: \"Café\" -> \"CAFÉ\"\n"
                           "changed b2 = a2\n    name: \"Straße\" -> \"STRASSE\"\n"
                           "changed b3 = a3\n    name: \"ﬁle\" -> \"FILE\"\n"
                           "new b4\n");
}

} // namespace

// A diff long enough to be compared and written in several blocks: every
// form, with explanations, is what one thread writes, and -o receives the
// same text as stdout.
TEST(Diff, ManyRecordsAreWrittenInOrderOnEveryThreadCount)
{
    CScratchDir dir;
    // note is flagged no_compare, so it takes no part in the pairing but still shows up as a
    // difference once a twin is found.
    dir.Write("s.json", R"({"application_type": 1, "exclusion": true, "fields": [
        {"id": "name", "type": "string", "code": 100},
        {"id": "city", "type": "string", "code": 101},
        {"id": "n", "type": "integer", "code": 102},
        {"id": "note", "type": "string", "code": 103, "flags": ["no_compare"]}]})");
    // The lists hold spellings that are equal only leniently, such as Ana and ANA or Bo and bo-,
    // so that twins with different texts occur. The last city is empty, which gives records
    // without a value in that field.
    const char* const apszNames[] = {"Ana", "ANA", "Bo", "bo-", "Cy", "Dee", "Eve", "Fay", "Gus"};
    const char* const apszCities[] = {"Oslo", "OSLO", "Rome", "Lima", ""};
    std::string strA = "_id,name,city,n,note\n", strB = strA;
    // The cycle lengths 9, 5 and 13 have no common factor, so a combination in A returns after 9 *
    // 5 * 13 = 585 rows and each one occurs many times: several records of A compete for the same
    // record of B, and the choice must not depend on the thread count.
    for (unsigned i = 0; i < 20000; ++i) {
        strA += "a" + std::to_string(i) + "," + apszNames[i % 9] + "," + apszCities[i % 5] + "," +
                std::to_string(i % 13) + ",x\n";
        // The factors 7 and 3 walk the same names and cities in another order. n runs to 16 here
        // but only to 12 in A, so rows with 13 to 16 have no equal in A and are new. Every fourth
        // row has the note y, which A never has: b0 is Ana, Oslo, 0 like a0 but with y, hence
        // changed.
        strB += "b" + std::to_string(i) + "," + apszNames[(i * 7) % 9] + "," + apszCities[(i * 3) % 5] + "," +
                std::to_string(i % 17) + "," + (i % 4 == 0 ? "y" : "x") + "\n";
    }
    dir.Write("a.csv", strA);
    dir.Write("b.csv", strB);
    for (const char* pszFormat : {"text", "tsv", "json"}) {
        SCOPED_TRACE(pszFormat);
        // The run on one thread is the reference; its text is far too long to be written out here,
        // so the run on three threads is compared with it instead.
        const CRunResult one = RunKtran(
            {"diff", "--threads", "1", "--explain", "--format", pszFormat, "--schema", "s.json", "a.csv", "b.csv"},
            dir.Path());
        // ASSERT ends the test at once, as a failed reference run would make the comparisons below
        // meaningless.
        ASSERT_EQ(one.nStatus, 0) << one.strErr;
        EXPECT_NE(one.strErr.find("same: "), std::string::npos);
        // This and the next check guard the test data: without changed and new records the larger
        // part of the output code would go unused. The blank before the 0 and the comma after it
        // keep counts such as 10 from matching.
        EXPECT_EQ(one.strErr.find("changed: 0,"), std::string::npos) << one.strErr;
        EXPECT_EQ(one.strErr.find("new: 0,"), std::string::npos) << one.strErr;
        // More than 1 MiB of output, so that the text doesn't shrink to a size where the order of
        // blocks can't show.
        EXPECT_GT(one.strOut.size(), size_t(1) << 20);
        const CRunResult many = RunKtran({"diff", "--threads", "3", "--explain", "--format", pszFormat, "-o", "out.txt",
                                          "--schema", "s.json", "a.csv", "b.csv"},
                                         dir.Path());
        ASSERT_EQ(many.nStatus, 0) << many.strErr;
        // With -o the text goes to the file alone, while the summary stays on stderr and must
        // equal that of the reference run.
        EXPECT_TRUE(many.strOut.empty());
        EXPECT_EQ(many.strErr, one.strErr);
        // Compared with == inside EXPECT_TRUE, so that a mismatch reports a plain false; EXPECT_EQ
        // would print both texts of over a megabyte.
        EXPECT_TRUE(ReadFile(dir.Path() + "/out.txt") == one.strOut);
    }
    // Nothing to write still makes the file.
    dir.Write("empty.csv", "_id,name,city,n,note\n");
    // Both tables consist of the header row only, so there is no record to report, and the text
    // format has no header line of its own.
    const CRunResult empty =
        RunKtran({"diff", "-o", "none.txt", "--schema", "s.json", "empty.csv", "empty.csv"}, dir.Path());
    EXPECT_EQ(empty.nStatus, 0) << empty.strErr;
    // The file is opened directly to show that it exists, so that the check doesn't rest on what
    // ReadFile returns for a file that isn't there.
    EXPECT_TRUE(std::ifstream(dir.Path() + "/none.txt").good());
    EXPECT_EQ(ReadFile(dir.Path() + "/none.txt"), "");
}
