// ktran dedupe: the duplicates inside one address book, mail client export
// or calendar, each with the first record of its group, as whole outputs.
// The samples hold duplicates that differ in letter case, punctuation and
// spacing, a second e-mail address, a property the other lacks, and the
// same UID twice; and records that look alike but are not duplicates (other
// address, no address at all, another day).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KtranExpect.h"

namespace {

// The phone's cards are named by their UIDs, which differ in the last two
// digits only.
std::string Card(const char* pszNumber) { return std::string("2F6A1C0E-7B1D-4C5E-9A21-0D3B6F1E2A") + pszNumber; }
std::string Server(const char* pszNumber)
{
    return std::string("urn:uuid:8d2f4a90-1b2c-4d3e-8f40-5a6b7c8d9e") + pszNumber;
}

const std::vector<CRunCase> g_aSampleCases = {
    // 03 is 01 in lower case, 06 is 01 with a second EMAIL, 05 is 02 with
    // other spacing and punctuation, 07 is 04 with a TEL and an ORG 04
    // lacks. 08 has another address than 01, and of the two Dev Patels one
    // has no EMAIL at all: no duplicates.
    {"phone, vCard 3.0",
     {"dedupe", "dedupe/phone-v30.vcf"},
     Card("03") + "\t" + Card("01") + "\n" + Card("05") + "\t" + Card("02") + "\n" + Card("06") + "\t" + Card("01") +
         "\n" + Card("07") + "\t" + Card("04") + "\n",
     "ktran: records: 10, groups with duplicates: 3, duplicates: 4\n"},
    // The server holds Erin's UID twice (the second copy with another
    // address: one group by identity), and a third Erin in capitals under
    // another UID, equal by content to the first.
    {"server, vCard 4.0",
     {"dedupe", "dedupe/server-v40.vcf"},
     Server("01") + "#2\t" + Server("01") + "\n" + Server("03") + "\t" + Server("01") + "\n" + Server("04") + "\t" +
         Server("02") + "\n",
     "ktran: records: 5, groups with duplicates: 2, duplicates: 3\n"},
    {"server by content alone",
     {"dedupe", "--by-content", "dedupe/server-v40.vcf"},
     Server("03") + "\t" + Server("01") + "\n" + Server("04") + "\t" + Server("02") + "\n",
     "ktran: records: 5, groups with duplicates: 2, duplicates: 2\n"},
    // The dentist imported from the phone in capitals, the team sync with
    // punctuation, and e2 twice (the second copy moved an hour). The
    // dentist a week later is another appointment.
    {"calendar server",
     {"dedupe", "dedupe/caldav.ics"},
     "imported-0001@phone.example\te1@caldav.example\n"
     "imported-0002@phone.example\te2@caldav.example\n"
     "e2@caldav.example#2\te2@caldav.example\n",
     "ktran: records: 6, groups with duplicates: 2, duplicates: 3\n"},
    // Rows without _id are named by their number. Row 3 is row 1 in
    // capitals with a second address, row 5 row 2 with a note, row 6 row 4
    // without its phone; row 7 has another address.
    {"mail client CSV",
     {"dedupe", "--schema", "dedupe/mail.json", "dedupe/mail-contacts.csv"},
     "3\t1\n5\t2\n6\t4\n",
     "ktran: records: 7, groups with duplicates: 3, duplicates: 3\n"},
    {"mail client CSV keyed on the command line",
     {"dedupe", "--compare", "Display Name,Primary Email", "dedupe/mail-contacts.csv"},
     "3\t1\n5\t2\n6\t4\n",
     "ktran: records: 7, groups with duplicates: 3, duplicates: 3\n"},
    // Keyed on the name alone, 7 joins 1 and 3.
    {"mail client CSV keyed on the name",
     {"dedupe", "--compare", "Display Name", "dedupe/mail-contacts.csv"},
     "3\t1\n5\t2\n6\t4\n7\t1\n",
     "ktran: records: 7, groups with duplicates: 3, duplicates: 4\n"},
};

TEST(Dedupe, SamplesGroupAsTheModuleMatches)
{
    ExpectEachRunAsWritten(g_aSampleCases);
}

const std::vector<CRunCase> g_aFormatCases = {
    {"tsv with a header",
     {"dedupe", "--header", "--schema", "dedupe/mail.json", "dedupe/mail-contacts.csv"},
     "id\tleader\n3\t1\n5\t2\n6\t4\n",
     "ktran: records: 7, groups with duplicates: 3, duplicates: 3\n"},
    {"csv",
     {"dedupe", "--format", "csv", "dedupe/caldav.ics"},
     "id,leader\r\nimported-0001@phone.example,e1@caldav.example\r\nimported-0002@phone.example,e2@caldav.example\r\n"
     "e2@caldav.example#2,e2@caldav.example\r\n",
     "ktran: records: 6, groups with duplicates: 2, duplicates: 3\n"},
    // With identity on, each entry says how it met its twin.
    {"json",
     {"dedupe", "--format", "json", "dedupe/caldav.ics"},
     "[\n"
     "  {\n    \"id\": \"imported-0001@phone.example\",\n    \"leader\": \"e1@caldav.example\",\n"
     "    \"by\": \"content\"\n  },\n"
     "  {\n    \"id\": \"imported-0002@phone.example\",\n    \"leader\": \"e2@caldav.example\",\n"
     "    \"by\": \"content\"\n  },\n"
     "  {\n    \"id\": \"e2@caldav.example#2\",\n    \"leader\": \"e2@caldav.example\",\n"
     "    \"by\": \"identity\"\n  }\n"
     "]\n",
     "ktran: records: 6, groups with duplicates: 2, duplicates: 3\n"},
    {"json by content",
     {"dedupe", "--format", "json", "--schema", "dedupe/mail.json", "dedupe/mail-contacts.csv"},
     "[\n"
     "  {\n    \"id\": \"3\",\n    \"leader\": \"1\"\n  },\n"
     "  {\n    \"id\": \"5\",\n    \"leader\": \"2\"\n  },\n"
     "  {\n    \"id\": \"6\",\n    \"leader\": \"4\"\n  }\n"
     "]\n",
     "ktran: records: 7, groups with duplicates: 3, duplicates: 3\n"},
    // --explain: each member with the record it met and, by content, every
    // compared field, both values where they differ as written.
    {"explain",
     {"dedupe", "--explain", "dedupe/server-v40.vcf"},
     Server("01") + "#2\t" + Server("01") + "\n" + Server("03") + "\t" + Server("01") + "\n" + Server("04") + "\t" +
         Server("02") + "\n",
     "ktran: group " + Server("01") + ", 3 records:\n" +
         "ktran:     " + Server("01") + "#2 = " + Server("01") + " by identity\n" +
         "ktran:     " + Server("03") + " = " + Server("01") +
         " by content: fn: \"ERIN WALSH\" ~ \"Erin Walsh\", email: \"Erin.Walsh@Corp.Example\" ~ "
         "\"erin.walsh@corp.example\"\n" +
         "ktran: group " + Server("02") + ", 2 records:\n" +
         "ktran:     " + Server("04") + " = " + Server("02") +
         " by content: fn: \"Farid Haddad\", email: \"farid@haddad.example\"\n" +
         "ktran: records: 5, groups with duplicates: 2, duplicates: 3\n"},
    {"explain in json",
     {"dedupe", "--explain", "--format", "json", "--compare", "Display Name", "dedupe/mail-contacts.csv"},
     "[\n"
     "  {\n    \"id\": \"3\",\n    \"leader\": \"1\",\n    \"twin\": \"1\",\n    \"fields\": [\n"
     "      {\n        \"field\": \"Display Name\",\n        \"value\": \"ANA SOUZA\",\n"
     "        \"twin_value\": \"Ana Souza\"\n      }\n    ]\n  },\n"
     "  {\n    \"id\": \"5\",\n    \"leader\": \"2\",\n    \"twin\": \"2\",\n    \"fields\": [\n"
     "      {\n        \"field\": \"Display Name\",\n        \"value\": \"bruno lima\",\n"
     "        \"twin_value\": \"Bruno Lima\"\n      }\n    ]\n  },\n"
     "  {\n    \"id\": \"6\",\n    \"leader\": \"4\",\n    \"twin\": \"4\",\n    \"fields\": [\n"
     "      {\n        \"field\": \"Display Name\",\n        \"value\": \"Carla Dias\",\n"
     "        \"twin_value\": \"Carla Dias\"\n      }\n    ]\n  },\n"
     "  {\n    \"id\": \"7\",\n    \"leader\": \"1\",\n    \"twin\": \"1\",\n    \"fields\": [\n"
     "      {\n        \"field\": \"Display Name\",\n        \"value\": \"Ana Souza\",\n"
     "        \"twin_value\": \"Ana Souza\"\n      }\n    ]\n  }\n"
     "]\n",
     "ktran: records: 7, groups with duplicates: 3, duplicates: 4\n"},
};

TEST(Dedupe, EachFormatListsTheDuplicates)
{
    ExpectEachRunAsWritten(g_aFormatCases);
}

// Cards a sync tool keeps one per file: a copy of a card without a UID in
// another file carries the same digest, and so is the same card by
// identity, although its empty EMAIL and FN would also match by content.
// An unreadable card is left out and counted.
TEST(Dedupe, CopiesInAFolderAndUnreadableCards)
{
    CScratchDir dir;
    std::filesystem::create_directory(dir.Path() + "/book");
    const std::string strCard = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berg;Lena;;;\r\nTEL:+46 8 555 0113\r\nEND:VCARD\r\n";
    dir.Write("book/lena.vcf", strCard);
    dir.Write("book/lena-copy.vcf", strCard);
    dir.Write("book/pia.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Pia Novak\r\nEND:VCARD\r\n"
                              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Pia Novak\r\nEMAIL\r\nEND:VCARD\r\n");
    const CRunResult byIdentity = RunKtran({"dedupe", "--format", "json", "book"}, dir.Path());
    EXPECT_EQ(byIdentity.strOut, "[\n  {\n    \"id\": \"lena\",\n    \"leader\": \"lena-copy\",\n"
                                 "    \"by\": \"identity\"\n  }\n]\n");
    EXPECT_EQ(byIdentity.strErr,
              "ktran: warning: book/pia.vcf:8:1: cannot read this vCard 3.0: expected a property (NAME:value), got "
              "'EMAIL' (skipped)\n"
              "ktran: records: 3, groups with duplicates: 1, duplicates: 1, skipped: 1\n");
    EXPECT_EQ(byIdentity.nStatus, 0);
}

struct CUsageCase {
    const char* pszName;
    std::vector<std::string> args;
    std::string strFirstLine;
};

// Mistakes of the command line: one line, the usage, exit 1, before
// anything is read.
const std::vector<CUsageCase> g_aUsageCases = {
    {"CSV without a schema", {"dedupe", "dedupe/mail-contacts.csv"},
     "ktran: --schema is required for CSV data (ktran schema init dedupe/mail-contacts.csv drafts one)"},
    {"a listing format while writing back", {"dedupe", "--keep", "first", "--format", "json", "dedupe/caldav.ics"},
     "ktran: --format excludes --keep"},
    {"keep and merge", {"dedupe", "--keep", "first", "--merge", "dedupe/caldav.ics"},
     "ktran: --keep excludes --merge"},
    {"keep what", {"dedupe", "--keep", "last", "dedupe/caldav.ics"},
     "ktran: --keep: last not in {first}"},
    {"the output over the input", {"dedupe", "--keep", "first", "-o", "dedupe/caldav.ics", "dedupe/caldav.ics"},
     "ktran: -o 'dedupe/caldav.ics' would replace the input 'dedupe/caldav.ics'; write the output to another file"},
    {"a column --compare names that is not there", {"dedupe", "--compare", "Email", "dedupe/mail-contacts.csv"},
     "ktran: --compare: 'Email' is not a column of dedupe/mail-contacts.csv"},
};

TEST(Dedupe, CommandLineMistakesAreRefusedWithTheUsage)
{
    for (const CUsageCase& test : g_aUsageCases) {
        SCOPED_TRACE(test.pszName);
        const CRunResult result = RunKtran(test.args);
        EXPECT_EQ(result.strErr.substr(0, result.strErr.find('\n')), test.strFirstLine);
        EXPECT_NE(result.strErr.find("Usage: ktran dedupe [OPTIONS] FILE"), std::string::npos) << result.strErr;
        EXPECT_EQ(result.strOut, "");
        EXPECT_EQ(result.nStatus, 1);
    }
}

} // namespace
