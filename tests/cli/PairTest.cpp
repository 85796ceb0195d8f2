// ktran pair: which record of A each record of B pairs with, in each output
// format, and how the schema's switches change the answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KtranExpect.h"

namespace {

std::string Example(const std::string& strFile) { return ExamplesDir() + "/" + strFile; }

// The contacts pair on name and e-mail alone (the phone carries no_compare,
// "modified" has a code that is never compared): case and punctuation do
// not count, a different e-mail does.
const std::vector<CRunCase> g_aExampleCases = {
    {"contacts",
     {"pair", "--schema", Example("contacts/schema.json"), Example("contacts/a.csv"), Example("contacts/b.csv")},
     "b1\ta2\nb2\ta1\nb3\ta4\nb4\t-\n",
     "ktran: warning: field 'modified': code 7 is never compared while exclusion is on\n"
     "ktran: A: 4 records, B: 4 records, paired: 3, unpaired: 1, claimed twice: 0\n"},
    // Without exclusion every field is compared: phones leniently, the
    // modification times exactly, so only b2 still pairs.
    {"contacts without exclusion",
     {"pair", "--exclusion", "off", "--schema", Example("contacts/schema.json"), Example("contacts/a.csv"),
      Example("contacts/b.csv")},
     "b1\t-\nb2\ta1\nb3\t-\nb4\t-\n",
     "ktran: A: 4 records, B: 4 records, paired: 1, unpaired: 3, claimed twice: 0\n"},
    // Application type 20 compares the subject (code 711) alone; an empty
    // subject pairs with nothing.
    {"meetings",
     {"pair", "--schema", Example("meetings/schema.json"), Example("meetings/a.csv"), Example("meetings/b.csv")},
     "n1\tm2\nn2\t-\nn3\tm4\nn4\t-\n",
     "ktran: warning: field 'location': code 712 is never compared for application type 20 (only code 711 is)\n"
     "ktran: warning: field 'start': code 5 is never compared for application type 20 (only code 711 is)\n"
     "ktran: warning: field 'attendees': code 713 is never compared for application type 20 (only code 711 is)\n"
     "ktran: A: 4 records, B: 4 records, paired: 2, unpaired: 2, claimed twice: 0\n"},
    // Under another application type the locations and attendees count too.
    {"meetings as another application type",
     {"pair", "--app-type", "1", "--schema", Example("meetings/schema.json"), Example("meetings/a.csv"),
      Example("meetings/b.csv")},
     "n1\t-\nn2\t-\nn3\t-\nn4\t-\n",
     "ktran: warning: field 'start': code 5 is never compared while exclusion is on\n"
     "ktran: A: 4 records, B: 4 records, paired: 0, unpaired: 4, claimed twice: 0\n"},
};

TEST(Pair, ExamplesPairAsTheirSchemasSay)
{
    ExpectEachRunAsWritten(g_aExampleCases);
}

// Record ids with commas and quotes, a quoted "" (an empty title, which
// pairs with another empty title) and an empty cell (no title at all, which
// pairs with nothing).
const std::vector<CRunCase> g_aFormatCases = {
    {"tsv", {}, "b1\ta,1\nb \"x\"\t-\nb,3\ta\"2\nb4\ta3\nb5\t-\n", ""},
    {"csv", {}, "b,a\r\nb1,\"a,1\"\r\n\"b \"\"x\"\"\",\r\n\"b,3\",\"a\"\"2\"\r\nb4,a3\r\nb5,\r\n", ""},
    {"json", {},
     "[\n"
     "  {\n    \"b\": \"b1\",\n    \"a\": \"a,1\"\n  },\n"
     "  {\n    \"b\": \"b \\\"x\\\"\",\n    \"a\": null\n  },\n"
     "  {\n    \"b\": \"b,3\",\n    \"a\": \"a\\\"2\"\n  },\n"
     "  {\n    \"b\": \"b4\",\n    \"a\": \"a3\"\n  },\n"
     "  {\n    \"b\": \"b5\",\n    \"a\": null\n  }\n"
     "]\n",
     ""},
};

TEST(Pair, EachFormatQuotesIdsAndMarksTheUnpaired)
{
    for (const CRunCase& test : g_aFormatCases) {
        SCOPED_TRACE(test.pszName);
        const CRunResult result = RunKtran(
            {"pair", "--format", test.pszName, "--schema", "quoting/schema.json", "quoting/a.csv", "quoting/b.csv"});
        EXPECT_EQ(result.strOut, test.strOut);
        EXPECT_EQ(result.strErr, "ktran: A: 3 records, B: 5 records, paired: 3, unpaired: 2, claimed twice: 0\n");
        EXPECT_EQ(result.nStatus, 0);
    }
}

TEST(Pair, TsvIsTheDefaultFormat)
{
    const CRunResult result = RunKtran({"pair", "--schema", "quoting/schema.json", "quoting/a.csv", "quoting/b.csv"});
    EXPECT_EQ(result.strOut, g_aFormatCases[0].strOut);
}

// Records without an _id column are named by their data row's number, so
// that the output joins back to the input.
TEST(Pair, RowNumbersNameRecordsWithoutIds)
{
    CScratchDir dir;
    dir.Write("S.json", ReadFile(FixturesDir() + "/quoting/schema.json"));
    dir.Write("a.csv", "title\nAlpha\nBeta\n");
    dir.Write("b.csv", "_id,title\nb1,beta\n");
    const CRunResult result = RunKtran({"pair", "--schema", "S.json", "a.csv", "b.csv"}, dir.Path());
    ASSERT_EQ(result.nStatus, 0) << result.strErr;
    EXPECT_EQ(result.strOut, "b1\t2\n");
    EXPECT_EQ(result.strErr, "ktran: A: 2 records, B: 1 record, paired: 1, unpaired: 0, claimed twice: 0\n");
}

} // namespace
