// ktran schema init: a draft from a CSV file that the file then loads with;
// ktran schema show: the built-in schemas, usable as --schema.
#include <gtest/gtest.h>

#include <string>

#include "KtranRun.h"

namespace {

// Runs the ktran program from the outside and checks what it prints, what it writes and the status
// it ends with. One test drafts a schema from a small CSV file in a scratch folder, compares the
// draft as text and then walks the same file with it, so the walk needs the draft to have been
// written first. The other writes out the built-in vCard schema and pairs two exports with and
// without it, expecting the same output.
TEST(SchemaInit, DraftsTypesAndCodesThatLoadTheFile)
{
    CScratchDir dir;
    // Times come with and without seconds and datetimes with a T or a blank, and both forms have
    // to end in one type. In score, 1.5 beside 2 makes the column a float.
    dir.Write("people.csv",
              "id;name;age;score;member;born;wake;seen;_status\n"
              "7;Ana;34;1.5;true;1990-04-01;07:30;2026-12-22T13:05Z;2\n"
              "8;Pat;;2;false;1985-07-20;06:45:00;2026-12-22 09:30:00;1\n");
    const CRunResult init = RunKtran({"schema", "init", "people.csv", "-o", "S.json"}, dir.Path());
    // Only the name tells the two people apart: the id is the export's own,
    // and age is empty in the second row.
    EXPECT_EQ(init.strErr, "ktran: note: column 'id' looks like a record id: it is drafted as no_compare; name it "
                           "_id in the file to make it the record id\n"
                           "ktran: note: compared: 'name' (a name); the other 7 columns are no_compare\n");
    EXPECT_EQ(init.nStatus, 0);
    const std::string strNoCompare = "      \"flags\": [\n        \"no_compare\"\n      ]\n";
    // Codes run from 100 in column order. The header has nine columns but the draft eight fields,
    // 100 to 107, because _status gets none; the note above counts the same way, name and 7
    // others.
    EXPECT_EQ(ReadFile(dir.Path() + "/S.json"),
              "{\n"
              "  \"application_type\": 1,\n"
              "  \"exclusion\": true,\n"
              "  \"fields\": [\n"
              "    {\n      \"id\": \"id\",\n      \"type\": \"integer\",\n      \"code\": 100,\n"
              "      \"flags\": [\n        \"no_compare\"\n      ]\n    },\n"
              "    {\n      \"id\": \"name\",\n      \"type\": \"string\",\n      \"code\": 101\n    },\n"
              "    {\n      \"id\": \"age\",\n      \"type\": \"integer\",\n      \"code\": 102,\n" +
                  strNoCompare + "    },\n"
              "    {\n      \"id\": \"score\",\n      \"type\": \"float\",\n      \"code\": 103,\n" +
                  strNoCompare + "    },\n"
              "    {\n      \"id\": \"member\",\n      \"type\": \"boolean\",\n      \"code\": 104,\n" +
                  strNoCompare + "    },\n"
              "    {\n      \"id\": \"born\",\n      \"type\": \"date\",\n      \"code\": 105,\n" +
                  strNoCompare + "    },\n"
              "    {\n      \"id\": \"wake\",\n      \"type\": \"time\",\n      \"code\": 106,\n" +
                  strNoCompare + "    },\n"
              "    {\n      \"id\": \"seen\",\n      \"type\": \"datetime\",\n      \"code\": 107,\n" +
                  strNoCompare + "    }\n"
              "  ]\n"
              "}\n");
    // Without an _id column the records are known by their row, 1 and 2, not by the 7 and 8 of the
    // id column.
    const CRunResult walk = RunKtran({"walk", "--schema", "S.json", "people.csv"}, dir.Path());
    EXPECT_EQ(walk.strOut, "1\n2\n");
    EXPECT_EQ(walk.strErr, "");
    EXPECT_EQ(walk.nStatus, 0);
}

TEST(SchemaInit, ShownBuiltInSchemasPairAsTheBuiltInOnes)
{
    CScratchDir dir;
    const CRunResult show = RunKtran({"schema", "show", "vcard", "-o", dir.Path() + "/cards.json"});
    ASSERT_EQ(show.nStatus, 0) << show.strErr;
    const std::vector<std::string> files = {"exports/mail-v30.vcf", "exports/phone-v21.vcf"};
    const CRunResult builtIn = RunKtran({"pair", files[0], files[1]});
    const CRunResult shown = RunKtran({"pair", "--schema", dir.Path() + "/cards.json", files[0], files[1]});
    EXPECT_EQ(shown.strOut, builtIn.strOut);
    EXPECT_EQ(shown.nStatus, 0);
}

} // namespace
