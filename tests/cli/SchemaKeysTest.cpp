// Schemas that pair: the columns ktran schema init drafts as compared, the
// keys pair and diff take on the command line in place of a schema file
// (--compare, --map), and the load's refusal of a header that names no
// field of the schema.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "KtranExpect.h"
#include "KtranRun.h"

namespace {

// Drives the ktran program through schema init, pair, diff and walk and checks its output,
// messages and exit status. The drafting tests start from a CSV file, have a schema drafted from
// it, pick ids and codes out of the draft's text with small string helpers and then load the file
// under that draft. The tests of command-line keys match files by column names, with renames or a
// schema's fields, and then give names that do not exist. The last test loads files whose header
// fits no field or just one.
const char* const g_pszUsagePair = "Usage: ktran pair [OPTIONS] A B (ktran pair --help for more)\n";

// The ids of a draft's fields in its order; with bComparedOnly, of those
// without the no_compare flag.
std::vector<std::string> FieldIds(const std::string& strDraft, bool bComparedOnly = false)
{
    // The draft is searched as text, not parsed as JSON, so this relies on the spacing the program
    // writes: the key, a colon, one blank and the value.
    std::vector<std::string> ids;
    const std::string strKey = "\"id\": \"";
    for (size_t nAt = strDraft.find(strKey); nAt != std::string::npos; nAt = strDraft.find(strKey, nAt + 1)) {
        const size_t nStart = nAt + strKey.size();
        // A field's object closes with a brace indented by four blanks, while the flags list
        // inside it closes with a bracket, so the text from the id to here holds the flags of this
        // field alone. If the layout changed, nEnd would be npos, the text would run to the end of
        // the draft and a later field's no_compare would count for this one.
        const size_t nEnd = strDraft.find("\n    }", nStart);
        // The id is cut at the next double quote, so the helper suits column names that hold none.
        if (!bComparedOnly || strDraft.substr(nStart, nEnd - nStart).find("no_compare") == std::string::npos)
            ids.push_back(strDraft.substr(nStart, strDraft.find('"', nStart) - nStart));
    }
    return ids;
}

std::vector<std::string> ComparedIds(const std::string& strDraft) { return FieldIds(strDraft, true); }

// The codes of a draft's fields, in its order.
std::vector<long> CodesOf(const std::string& strDraft)
{
    std::vector<long> codes;
    const std::string strKey = "\"code\": ";
    // strtol stops at the first character that is no digit, here the comma or line break after the
    // number, so the end of the value need not be searched for.
    for (size_t nAt = strDraft.find(strKey); nAt != std::string::npos; nAt = strDraft.find(strKey, nAt + 1))
        codes.push_back(std::strtol(strDraft.c_str() + nAt + strKey.size(), nullptr, 10));
    return codes;
}

std::string LastLine(const std::string& strText)
{
    // The search starts before the final line break, which would otherwise be found first and
    // leave nothing to return. For the lines a and b, four characters in all, it starts at index
    // 2, finds the break at index 1 and returns b with its own line break. Text of a single line
    // has no earlier break and comes back whole.
    const size_t nStart = strText.rfind('\n', strText.size() >= 2 ? strText.size() - 2 : 0);
    return nStart == std::string::npos ? strText : strText.substr(nStart + 1);
}

// A CSV header of nColumns columns c0, c1, ... and one row with a value in
// each.
std::string WideCsv(size_t nColumns)
{
    // Two columns give the header c0,c1 and the row v,v. No cell is empty, so emptiness keeps none
    // of the columns from being compared.
    std::string strHeader, strRow;
    for (size_t i = 0; i < nColumns; ++i) {
        strHeader += (i == 0 ? "c" : ",c") + std::to_string(i);
        strRow += (i == 0 ? "v" : ",v");
    }
    return strHeader + "\n" + strRow + "\n";
}

// An address book as a desktop mail client exports it: 81 columns, most of
// them empty in most rows, quoted notes over two lines, and the same person
// twice (from another address, or under a longer first name).
TEST(SchemaInit, AManyColumnExportIsTheSameAsItselfUnderItsDraft)
{
    CScratchDir dir;
    const std::string strSchema = dir.Path() + "/contacts.json";
    // The export is named relative to the folder RunKtran uses when it is given none, so the draft
    // needs its full path to land in the scratch folder.
    const CRunResult init = RunKtran({"schema", "init", "keys/mail-contacts.csv", "-o", strSchema});
    EXPECT_EQ(init.strErr,
              "ktran: note: compared: 'First Name' (part of a name), 'E-mail Address' (e-mail addresses); the other "
              "79 columns are no_compare\n"
              "ktran: note: not compared, as empty in a sampled row: 'Last Name' (line 10), 'E-mail 2 Address' "
              "(line 2), 'E-mail 3 Address' (line 2)\n");
    ASSERT_EQ(init.nStatus, 0);
    const std::string strDraft = ReadFile(strSchema);
    EXPECT_EQ(ComparedIds(strDraft), (std::vector<std::string>{"First Name", "E-mail Address"}));
    // The 2 compared columns and the 79 of the note make 81, so no column was dropped from the
    // draft.
    EXPECT_EQ(CodesOf(strDraft).size(), 81u);

    // A record pairs with itself only if the two compared columns tell it from its near double:
    // the second entry of a person differs in the address or in the first name. Were one of these
    // columns left out, two records of B could claim the same record of A, and the summary would
    // no longer say 9 the same and 0 claimed twice.
    const CRunResult diff = RunKtran({"diff", "--exit-code", "--schema", strSchema, "keys/mail-contacts.csv",
                                      "keys/mail-contacts.csv"});
    EXPECT_EQ(diff.strOut, "same 1 = 1\nsame 2 = 2\nsame 3 = 3\nsame 4 = 4\nsame 5 = 5\nsame 6 = 6\nsame 7 = 7\n"
                           "same 8 = 8\nsame 9 = 9\n");
    EXPECT_EQ(diff.strErr,
              "ktran: A: 9 records, B: 9 records; same: 9, changed: 0, new: 0, gone: 0, claimed twice: 0\n");
    EXPECT_EQ(diff.nStatus, 0);
}

TEST(SchemaInit, ComparesTheColumnsThatTellPeopleApart)
{
    struct CCase {
        const char* pszName;
        const char* pszCsv;
        // Added after the fixed arguments of schema init; just the case with --compare uses it.
        std::vector<std::string> extraArgs;
        std::vector<std::string> compared;
        std::string strErr;
        std::string strSelfDiff;   // the summary of the file's diff with itself under the draft
    };
    // What a file of two rows gives when the draft tells its rows apart: each pairs with itself.
    const std::string strAllSame =
        "ktran: A: 2 records, B: 2 records; same: 2, changed: 0, new: 0, gone: 0, claimed twice: 0\n";
    // The cases go from the preferred columns to the fallbacks: names and e-mail addresses first,
    // phone numbers when there is neither, then the columns that are filled in each sampled row,
    // and none if there is no such column. An empty cell rules a column out even when --compare
    // names it. In the case of rows not told apart, both names count as equal, so both records of
    // B claim the first of A: one is the same, one changed in its city, and A's second record is
    // gone.
    const CCase cases[] = {
        {"a name and an e-mail address, not the phone",
         "name,email,phone\nAna Souza,ana@example.org,555 0101\nPat O'Brien,pat@example.ie,555 0102\n",
         {},
         {"name", "email"},
         "ktran: note: compared: 'name' (a name), 'email' (e-mail addresses); the other column is no_compare\n",
         strAllSame},
        {"first and last names where the full name has an empty cell",
         "Display Name,First Name,Last Name,E-mail\n,Ana,Souza,ana@example.org\n"
         "Pat O'Brien,Pat,O'Brien,pat@example.ie\n",
         {},
         {"First Name", "Last Name", "E-mail"},
         "ktran: note: compared: 'First Name' (part of a name), 'Last Name' (part of a name), 'E-mail' (e-mail "
         "addresses); the other column is no_compare\n"
         "ktran: note: not compared, as empty in a sampled row: 'Display Name' (line 2)\n",
         strAllSame},
        {"phone numbers when there is neither, as text",
         "Mobile,Company\n5550101,Livraria Paulista\n01715550102,\"Quay Books, Ltd.\"\n",
         {},
         {"Mobile"},
         "ktran: note: compared: 'Mobile' (phone numbers); the other column is no_compare\n",
         strAllSame},
        {"e-mail addresses whatever the header says",
         "Contact,Notes\nana@example.org,\npat@example.ie,likes poetry\n",
         {},
         {"Contact"},
         "ktran: note: compared: 'Contact' (e-mail addresses); the other column is no_compare\n",
         strAllSame},
        {"the columns about an address are none",
         "E-mail Address,E-mail Type,E-mail Display Name\nana@example.org,SMTP,Ana Souza (ana@example.org)\n"
         "pat@example.ie,SMTP,pat@example.ie\n",
         {},
         {"E-mail Address"},
         "ktran: note: compared: 'E-mail Address' (e-mail addresses); the other 2 columns are no_compare\n",
         strAllSame},
        {"no person: every column with a value in every row",
         "title,start,room\nStand-up,09:00,\nReview,10:00,4\n",
         {},
         {"title", "start"},
         "ktran: note: compared: every column with a value in every sampled row, as none holds names, e-mail "
         "addresses or phone numbers: 'title', 'start'; the other column is no_compare\n",
         strAllSame},
        {"the columns given, but never an empty one",
         "name,email,company\nAna,ana@example.org,Livraria\nPat,,Quay\n",
         {"--compare", "company,email"},
         {"company"},
         "ktran: warning: --compare: column 'email' is empty on line 3, so it is drafted no_compare: a record "
         "without a value pairs with nothing\n"
         "ktran: note: compared: 'company' (--compare); the other 2 columns are no_compare\n",
         strAllSame},
        {"rows the compared columns do not tell apart",
         "name,city\nAna Souza,Porto\nANA SOUZA,Lisboa\n",
         {},
         {"name"},
         "ktran: note: compared: 'name' (a name); the other column is no_compare\n"
         "ktran: note: lines 2 and 3 agree on every compared column, so records like them pair with the same record "
         "(--compare COLUMNS chooses others)\n",
         "ktran: A: 2 records, B: 2 records; same: 1, changed: 1, new: 0, gone: 1, claimed twice: 1\n"},
        {"no column with a value in every row",
         "a,b\n1,\n,2\n",
         {},
         {},
         "ktran: warning: no column is compared: no name, e-mail address or phone number, and no column with a value "
         "in every sampled row (--compare COLUMNS chooses them)\n",
         "ktran: A: 2 records, B: 2 records; same: 0, changed: 0, new: 2, gone: 2, claimed twice: 0\n"},
        {"without rows the header decides",
         "Full Name,E-mail 1 - Value,Phone 1 - Value\n",
         {},
         {"Full Name", "E-mail 1 - Value"},
         "ktran: note: compared: 'Full Name' (a name), 'E-mail 1 - Value' (e-mail addresses); the other column is "
         "no_compare\n",
         "ktran: A: 0 records, B: 0 records; same: 0, changed: 0, new: 0, gone: 0, claimed twice: 0\n"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        // A new folder for each case, so that a draft left by the case before cannot stand in for
        // one that was not written.
        CScratchDir dir;
        dir.Write("x.csv", test.pszCsv);
        std::vector<std::string> args = {"schema", "init", "x.csv", "-o", "S.json"};
        args.insert(args.end(), test.extraArgs.begin(), test.extraArgs.end());
        const CRunResult init = RunKtran(args, dir.Path());
        EXPECT_EQ(init.strErr, test.strErr);
        // The steps below read S.json, so a failed draft ends the whole test here, including the
        // cases that would follow.
        ASSERT_EQ(init.nStatus, 0);
        const std::string strDraft = ReadFile(dir.Path() + "/S.json");
        EXPECT_EQ(ComparedIds(strDraft), test.compared);
        const CRunResult diff = RunKtran({"diff", "--schema", "S.json", "x.csv", "x.csv"}, dir.Path());
        // Just the summary is compared, which diff writes last; a warning before it does not fail
        // the case.
        EXPECT_EQ(LastLine(diff.strErr), test.strSelfDiff);
        EXPECT_EQ(diff.nStatus, 0);
    }
    // A phone number is drafted as text: as a number its leading zero and
    // its + would not count.
    CScratchDir dir;
    // The phone case is taken by its position, so a case added before it in the table would shift
    // this index to another file.
    dir.Write("x.csv", cases[2].pszCsv);
    // Without -o the draft goes to standard output. Both Mobile values are digits alone, which in
    // other columns gives an integer, so the type string has to come from the column being taken
    // for phone numbers.
    const std::string strPhones = RunKtran({"schema", "init", "x.csv"}, dir.Path()).strOut;
    EXPECT_NE(strPhones.find("\"id\": \"Mobile\",\n      \"type\": \"string\""), std::string::npos) << strPhones;
}

// "a,a" used to give two fields of one id, which every run refused; now the
// repeat is a field of its own, and the file loads under its draft.
TEST(SchemaInit, RepeatedColumnNamesGetFieldsOfTheirOwn)
{
    CScratchDir dir;
    // The header already holds a Phone_2 of its own, which the names made up for the repeats must
    // not collide with. In the second row the third and fourth columns are empty and the last is
    // filled, which the cases below depend on.
    dir.Write("dup.csv", "Name,Phone,Phone,Phone_2,Phone\nAna Souza,555 0101,555 0102,555 0103,555 0104\n"
                         "Pat O'Brien,555 0201,,,555 0204\n");
    const CRunResult init = RunKtran({"schema", "init", "dup.csv", "-o", "S.json"}, dir.Path());
    EXPECT_EQ(init.strErr, "ktran: note: column 3 repeats the name 'Phone': it is drafted as the field 'Phone_3'\n"
                           "ktran: note: column 5 repeats the name 'Phone': it is drafted as the field 'Phone_4'\n"
                           "ktran: note: compared: 'Name' (a name); the other 4 columns are no_compare\n");
    ASSERT_EQ(init.nStatus, 0);
    // Fields keep the order of the columns. The first repeat cannot become Phone_2, as the fourth
    // column has that name, so it takes Phone_3, and the next repeat takes Phone_4.
    EXPECT_EQ(FieldIds(ReadFile(dir.Path() + "/S.json")),
              (std::vector<std::string>{"Name", "Phone", "Phone_3", "Phone_2", "Phone_4"}));
    struct CCase {
        const char* pszName;
        std::vector<std::string> args;
        std::string strOut;
    };
    // The command line knows the repeats by the same names as the draft. Phone_4 has a value in
    // both rows, so both pair. Phone_3, renamed fax, is empty in the second row, and a record
    // without a value in its compared column pairs with nothing, hence the dash after 2.
    const CCase cases[] = {
        {"the draft", {"diff", "--schema", "S.json", "dup.csv", "dup.csv"}, "same 1 = 1\nsame 2 = 2\n"},
        {"keys of the command line", {"pair", "--compare", "Name,Phone_4", "dup.csv", "dup.csv"}, "1\t1\n2\t2\n"},
        {"a repeat renamed", {"pair", "--compare", "fax", "--map", "Phone_3=fax", "dup.csv", "dup.csv"},
         "1\t1\n2\t-\n"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        const CRunResult result = RunKtran(test.args, dir.Path());
        EXPECT_EQ(result.strOut, test.strOut);
        EXPECT_EQ(result.nStatus, 0) << result.strErr;
    }
    // A schema without a field for the repeat still refuses it.
    dir.Write("plain.json", R"({"application_type": 1, "exclusion": true, "fields": [
        {"id": "Name", "type": "string", "code": 100}, {"id": "Phone", "type": "string", "code": 101}]})");
    // The position is that of the first repeat, column 3 of the header line; the later one in
    // column 5 is not reached.
    ExpectRefusal(RunKtran({"walk", "--schema", "plain.json", "dup.csv"}, dir.Path()),
                  "dup.csv:1:3: duplicate column 'Phone' (also column 2)");
}

// Codes are numbered from 100 in column order, past 204 (never compared
// while exclusion is on) and 711 (the subject code), and never wrap past
// 65535.
TEST(SchemaInit, CodesSkipThoseWithAMeaningOfTheirOwnAndNeverWrap)
{
    struct CCase {
        size_t nColumns;
        long nLastCode;
    };
    // Column n gets code 99 + n up to column 104, which has 203. Column 105 would get 204 and
    // takes 205 instead, so from there the code is 100 + n. Column 611 would get 711 and takes
    // 712, and from there it is 101 + n, which reaches 65535 at column 65434.
    const CCase cases[] = {{104, 203}, {105, 205}, {611, 712}, {65434, 65535}};
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.nColumns);
        CScratchDir dir;
        dir.Write("wide.csv", WideCsv(test.nColumns));
        const CRunResult init = RunKtran({"schema", "init", "wide.csv", "-o", "S.json"}, dir.Path());
        ASSERT_EQ(init.nStatus, 0) << init.strErr;
        const std::vector<long> codes = CodesOf(ReadFile(dir.Path() + "/S.json"));
        ASSERT_EQ(codes.size(), test.nColumns);
        EXPECT_EQ(codes.back(), test.nLastCode);
        EXPECT_EQ(codes.front(), 100);
        // Codes that rise at each step can neither repeat nor wrap, since a wrapped code would be
        // lower than the one before it.
        for (size_t i = 1; i < codes.size(); ++i)
            ASSERT_LT(codes[i - 1], codes[i]) << "column " << i + 1;
        const std::set<long> used(codes.begin(), codes.end());
        EXPECT_EQ(used.count(204), 0u);
        EXPECT_EQ(used.count(711), 0u);
        // The first three widths are also loaded under their draft; the widest is checked by its
        // codes alone.
        if (test.nColumns < 1000) {
            const CRunResult diff = RunKtran({"diff", "--schema", "S.json", "wide.csv", "wide.csv"}, dir.Path());
            EXPECT_EQ(diff.strOut, "same 1 = 1\n");
            EXPECT_EQ(diff.nStatus, 0) << diff.strErr;
        }
    }
    CScratchDir dir;
    // One column more than the last case above. From 100 to 65535 there are 65436 codes, and
    // without 204 and 711 there remain 65434.
    dir.Write("wider.csv", WideCsv(65435));
    ExpectRefusal(RunKtran({"schema", "init", "wider.csv"}, dir.Path()),
                  "wider.csv:1:1: too many columns: codes from 100 to 65535 number at most 65434 fields, and there "
                  "are 65435");
}

// Two exports of one address book by different programs: a web mail's
// columns in A, a database's in B.
TEST(CommandLineKeys, CompareAndMapPairWithoutASchemaFile)
{
    // Gives the columns of the web mail export the names the database export uses, so that one
    // list of names after --compare fits both files.
    const std::string strMapA = "Full Name=name,E-mail Address=email,Mobile Phone=phone,Notes=notes";
    // Each entry holds a title, the arguments, the expected output and the expected messages. pair
    // writes the id of the B record first and its partner in A second, so c1 to c4 come from
    // crm.csv and the numbers are rows of webmail.csv. Record c3 pairs with 3 by name but not by
    // name and e-mail address, so with both keys diff reports c3 as new and 3 as gone. The phone
    // is no key there, yet its change is listed. The last entry quotes a name because its comma
    // would otherwise split it in two.
    ExpectEachRunAsWritten({
        {"pair on the mapped columns",
         {"pair", "--compare", "name,email", "--map-a", strMapA, "keys/webmail.csv", "keys/crm.csv"},
         "c1\t1\nc2\t2\nc3\t-\nc4\t4\n",
         "ktran: A: 4 records, B: 4 records, paired: 3, unpaired: 1, claimed twice: 0\n"},
        {"on the name alone",
         {"pair", "--compare", "name", "--map-a", strMapA, "keys/webmail.csv", "keys/crm.csv"},
         "c1\t1\nc2\t2\nc3\t3\nc4\t4\n",
         "ktran: A: 4 records, B: 4 records, paired: 4, unpaired: 0, claimed twice: 0\n"},
        {"B renamed to A's names instead, the option repeated",
         {"pair", "--map-b", "name=Full Name", "--map-b", "email=E-mail Address", "--compare", "Full Name",
          "--compare", "E-mail Address", "keys/webmail.csv", "keys/crm.csv"},
         "c1\t1\nc2\t2\nc3\t-\nc4\t4\n",
         "ktran: A: 4 records, B: 4 records, paired: 3, unpaired: 1, claimed twice: 0\n"},
        {"diff: every column a field, compared or not",
         {"diff", "--compare", "name,email", "--map-a", strMapA, "keys/webmail.csv", "keys/crm.csv"},
         "changed c1 = 1\n    name: \"Ana Souza\" -> \"ANA SOUZA\"\n    phone: \"+55 11 5555-0101\" -> \"555 0101\"\n"
         "changed c2 = 2\n    name: \"O'Brien, Pat\" -> \"obrien pat\"\n    email: \"pat@example.com\" -> "
         "\"PAT@example.com\"\n    notes: \"met at the fair\" -> (none)\n"
         "new c3\nsame c4 = 4\ngone 3\n",
         "ktran: A: 4 records, B: 4 records; same: 1, changed: 2, new: 1, gone: 1, claimed twice: 0\n"},
        {"a name with a comma, quoted",
         {"pair", "--compare", "Name,\"Booked, local\"", "input/bookings-sep.csv", "input/bookings-sep.csv"},
         "1\t1\n2\t2\n",
         "ktran: A: 2 records, B: 2 records, paired: 2, unpaired: 0, claimed twice: 0\n"},
    });
    // The header of stdin is read with the load, and the schema comes from
    // the other file's.
    const CRunResult fromStdin = RunKtranWithStdin(
        {"pair", "--compare", "name,email", "--map-a", strMapA, "-", "keys/crm.csv"},
        FixturesDir() + "/keys/webmail.csv", FixturesDir());
    // The same pairs as in the first run of the table, so reading A from standard input changes
    // nothing in the result.
    EXPECT_EQ(fromStdin.strOut, "c1\t1\nc2\t2\nc3\t-\nc4\t4\n");
    EXPECT_EQ(fromStdin.nStatus, 0) << fromStdin.strErr;
}

// With a schema file, or a built-in schema, --compare says which of its
// fields decide: those named and no others.
TEST(CommandLineKeys, CompareChoosesTheFieldsOfASchema)
{
    const std::vector<std::string> files = {ExamplesDir() + "/contacts/a.csv", ExamplesDir() + "/contacts/b.csv"};
    const std::string strSchema = ExamplesDir() + "/contacts/schema.json";
    struct CCase {
        const char* pszName;
        std::vector<std::string> args;
        std::string strOut;
    };
    // The table shows which field decides each pair. b4 and a3 agree in name and phone but not in
    // e-mail address, so they pair in the second and third cases alone. b3 and a4 agree in name
    // and e-mail address but not in phone, so the third case leaves b3 without a partner.
    // Comparing name and email from the headers gives the same pairs as the schema does.
    const CCase cases[] = {
        {"as the schema says", {"pair", "--schema", strSchema}, "b1\ta2\nb2\ta1\nb3\ta4\nb4\t-\n"},
        {"the name alone", {"pair", "--schema", strSchema, "--compare", "name"}, "b1\ta2\nb2\ta1\nb3\ta4\nb4\ta3\n"},
        {"a field the schema leaves out", {"pair", "--schema", strSchema, "--compare", "name,phone"},
         "b1\ta2\nb2\ta1\nb3\t-\nb4\ta3\n"},
        {"no schema file: the headers", {"pair", "--compare", "name,email"}, "b1\ta2\nb2\ta1\nb3\ta4\nb4\t-\n"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        std::vector<std::string> args = test.args;
        // The two files go last, A before B, after the options of the case.
        args.insert(args.end(), files.begin(), files.end());
        const CRunResult result = RunKtran(args);
        EXPECT_EQ(result.strOut, test.strOut);
        EXPECT_EQ(result.nStatus, 0) << result.strErr;
    }
    // A built-in schema: events pair on their subject and start date alone.
    const CRunResult events = RunKtran({"pair", "--compare", "summary,start_date", "ical/google-team.ics",
                                        "ical/google-team.ics"});
    EXPECT_EQ(events.nStatus, 0) << events.strErr;
    // Empty output would also hold no unpaired line, so the check after this one means something
    // only if there are records at all.
    EXPECT_FALSE(events.strOut.empty());
    EXPECT_EQ(events.strOut.find("\t-\n"), std::string::npos) << events.strOut;
}

// A name --compare or --map gives that the files or the schema lack is a
// mistake of the command line, said before anything is loaded, with the
// name most likely meant.
TEST(CommandLineKeys, NamesThatAreNotThereAreCommandLineErrors)
{
    // Leaves the phone and notes columns under their old names; no case below that uses it asks
    // for them.
    const std::string strMapA = "Full Name=name,E-mail Address=email";
    const std::string strSchema = ExamplesDir() + "/contacts/schema.json";
    const std::string strA = ExamplesDir() + "/contacts/a.csv", strB = ExamplesDir() + "/contacts/b.csv";
    struct CCase {
        const char* pszName;
        std::vector<std::string> args;
        // The message without the program's name in front, which the loop adds.
        std::string strError;
        std::string strUsage;
    };
    const std::string strUsageDiff = "Usage: ktran diff [OPTIONS] A B (ktran diff --help for more)\n";
    const std::string strUsageInit = "Usage: ktran schema init [OPTIONS] FILE (ktran schema init --help for more)\n";
    // The first case shows the order of the checks: webmail.csv has an email column only after the
    // rename, and yet email is suggested for emial, so --compare looks at the renamed header.
    // Columns are matched with their letter case, so Email is not email. Two cases turn on the
    // code of a field: code 7 is never compared while exclusion is on, so naming that field is
    // refused, and code 711 is compared in any case, so leaving its field out of the list is
    // refused too.
    const CCase cases[] = {
        {"a compared column misspelt",
         {"pair", "--compare", "name,emial", "--map-a", strMapA, "keys/webmail.csv", "keys/crm.csv"},
         "--compare: 'emial' is not a column of keys/webmail.csv; did you mean 'email'?", g_pszUsagePair},
        {"a compared column in another letter case",
         {"diff", "--compare", "Email", "keys/crm.csv", "keys/crm.csv"},
         "--compare: 'Email' is not a column of keys/crm.csv; did you mean 'email'?", strUsageDiff},
        {"a compared column one file lacks",
         {"pair", "--compare", "name", "keys/webmail.csv", "keys/crm.csv"},
         "--compare: 'name' is not a column of keys/webmail.csv", g_pszUsagePair},
        {"a renamed column misspelt",
         {"pair", "--compare", "name", "--map-a", "Full name=name", "keys/webmail.csv", "keys/crm.csv"},
         "--map: 'Full name' is not a column of keys/webmail.csv; did you mean 'Full Name'?", g_pszUsagePair},
        {"a rename of both files that one does not need",
         {"pair", "--compare", "name", "--map", "Full Name=name", "keys/webmail.csv", "keys/crm.csv"},
         "--map: 'Full Name' is not a column of keys/crm.csv (--map renames the columns of both files, --map-a and "
         "--map-b those of one)",
         g_pszUsagePair},
        {"a rename onto a column there is",
         {"pair", "--compare", "email", "--map-b", "phone=email", "keys/crm.csv", "keys/crm.csv"},
         "--map: keys/crm.csv would have two columns 'email' (columns 3 and 4)", g_pszUsagePair},
        {"two columns renamed alike",
         {"pair", "--compare", "name", "--map-a", "Full Name=name,Notes=name", "keys/webmail.csv", "keys/crm.csv"},
         "--map-a: 'Full Name' and 'Notes' are both renamed 'name'", g_pszUsagePair},
        {"one column renamed twice",
         {"pair", "--compare", "name", "--map", "Notes=notes", "--map-a", "Notes=memo", "keys/webmail.csv",
          "keys/crm.csv"},
         "--map and --map-a rename 'Notes' twice", g_pszUsagePair},
        {"a rename without its new name",
         {"pair", "--compare", "name", "--map-a", "Full Name", "keys/webmail.csv", "keys/crm.csv"},
         "--map-a: expected COLUMN=NAME, got 'Full Name'", g_pszUsagePair},
        {"an empty name", {"pair", "--compare", "name,,email", "keys/crm.csv", "keys/crm.csv"},
         "--compare: expected column names separated by commas, got an empty one", g_pszUsagePair},
        {"a field the schema lacks", {"pair", "--schema", strSchema, "--compare", "emial", strA, strB},
         "--compare: 'emial' is not a field of the schema; did you mean 'email'?", g_pszUsagePair},
        {"a field whose code is never compared", {"pair", "--schema", strSchema, "--compare", "modified", strA, strB},
         "--compare: field 'modified' cannot be compared: code 7 is never compared while exclusion is on; give it "
         "another code in the schema",
         g_pszUsagePair},
        {"the subject code, compared whatever its flags",
         {"pair", "--compare", "location", "ical/google-team.ics", "ical/google-team.ics"},
         "--compare: field 'summary' has code 711, which is compared whatever its flags; name it too, or give it "
         "another code in the schema",
         g_pszUsagePair},
        {"exclusion off", {"pair", "--schema", strSchema, "--compare", "email", "--exclusion", "off", strA, strB},
         "--compare needs exclusion on: it keeps the other fields out of matching as no_compare", g_pszUsagePair},
        {"schema init: a column misspelt", {"schema", "init", "--compare", "E-mail Adress", "keys/webmail.csv"},
         "--compare: 'E-mail Adress' is not a column of keys/webmail.csv; did you mean 'E-mail Address'?",
         strUsageInit},
        {"schema init: the record's own column", {"schema", "init", "--compare", "_id", "keys/crm.csv"},
         "--compare: '_id' is the record's own column, not a field", strUsageInit},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        const CRunResult result = RunKtran(test.args);
        // The whole text is compared, so a warning about a file, or a second error, would fail the
        // case.
        EXPECT_EQ(result.strErr, "ktran: " + test.strError + "\n" + test.strUsage);
        EXPECT_EQ(result.strOut, "");
        // A mistake of the command line ends with status 1, unlike a file that is refused on
        // loading, which ends with 2 in the header test below.
        EXPECT_EQ(result.nStatus, 1);
    }
}

// Stdin cannot be read twice: its header is checked as the load reads it,
// and a name it lacks fails the run.
TEST(CommandLineKeys, StdinIsCheckedAsItIsLoaded)
{
    struct CCase {
        const char* pszName;
        std::vector<std::string> args;
        std::string strError;
    };
    // A dash stands for standard input, and the position is its header line. In the first case the
    // map renames the full name alone, so the header still has E-mail Address and no email. In the
    // second the letter case of the old name is wrong, so there is nothing to rename.
    const CCase cases[] = {
        {"a compared column",
         {"pair", "--compare", "name,email", "--map-a", "Full Name=name", "-", "keys/crm.csv"},
         "-:1:1: --compare: no column 'email'"},
        {"a renamed column",
         {"pair", "--compare", "name", "--map-a", "Full name=name", "-", "keys/crm.csv"},
         "-:1:1: --map: no column 'Full name' to rename; did you mean 'Full Name'?"},
        {"schema init", {"schema", "init", "--compare", "e-mail address", "-"},
         "-:1:1: --compare: 'e-mail address' is not a column; did you mean 'E-mail Address'?"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        // The web mail export is fed to standard input in all three cases; the folder given last
        // is where keys/crm.csv is found.
        ExpectRefusal(RunKtranWithStdin(test.args, FixturesDir() + "/keys/webmail.csv", FixturesDir()),
                      test.strError);
    }
}

// A CSV file whose header shares no column with the schema used to load
// as records without values, each ignored column named in a warning, and
// to pair nothing: now it is refused, with the field each column most
// likely means.
TEST(HeaderCheck, AHeaderThatNamesNoFieldIsRefused)
{
    CScratchDir dir;
    dir.Write("S.json", ReadFile(ExamplesDir() + "/contacts/schema.json"));
    dir.Write("cased.csv", "Name,Email,Phone,Notes\nAna Souza,ana@example.com,555 0101,\n");
    dir.Write("semicolons.csv", "name;email;phone\nAna Souza;ana@example.com;555 0101\n");
    dir.Write("one.csv", "name,Notes\nAna Souza,\n");
    // Written by pair, which matches records, and not by walk, so just the first case of the table
    // expects it in front of the refusal.
    const std::string strWarning = "ktran: warning: field 'modified': code 7 is never compared while exclusion is on\n";
    const std::string strFields =
        "the schema's fields are 'name', 'phone', 'email', 'modified' (--map 'COLUMN=FIELD' renames a column)";
    struct CCase {
        const char* pszName;
        std::vector<std::string> args;
        std::string strErr;
    };
    // In the first case three columns differ from a field by letter case alone and get a
    // suggestion each, while Notes resembles no field and is just named. In the second the comma
    // given as delimiter leaves the header as one column, name;email;phone, and the message asks
    // about the semicolon found inside it.
    const CCase cases[] = {
        {"another letter case", {"pair", "--schema", "S.json", "cased.csv", "cased.csv"},
         strWarning + "ktran: cased.csv:1:1: no column of the header is a field of the schema: 'Name' is not a field; "
                      "did you mean 'name'? 'Email' is not a field; did you mean 'email'? 'Phone' is not a field; did "
                      "you mean 'phone'? 'Notes' is not a field either; " +
             strFields + "\n"},
        {"the wrong delimiter", {"walk", "--delimiter", ",", "--schema", "S.json", "semicolons.csv"},
         "ktran: semicolons.csv:1:1: no column of the header is a field of the schema: 'name;email;phone' is not a "
         "field; the header is one column: is the delimiter ';'? (--delimiter ';'); " +
             strFields + "\n"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        const CRunResult result = RunKtran(test.args, dir.Path());
        EXPECT_EQ(result.strErr, test.strErr);
        EXPECT_EQ(result.strOut, "");
        // Status 2 marks input that could not be loaded; the command line itself was in order.
        EXPECT_EQ(result.nStatus, 2);
    }

    // A mail client's export against the address books' schema.
    const CRunResult show = RunKtran({"schema", "show", "vcard", "-o", dir.Path() + "/cards.json"});
    ASSERT_EQ(show.nStatus, 0);
    const CRunResult mail = RunKtran({"pair", "--schema", dir.Path() + "/cards.json", "keys/mail-contacts.csv",
                                      "keys/mail-contacts.csv"});
    // The rest of the message depends on the many columns of the export and the fields of the
    // built-in schema, so the test compares its start and looks for one part of the list.
    const std::string strPrefix =
        "ktran: keys/mail-contacts.csv:1:1: no column of the header is a field of the schema: ";
    EXPECT_EQ(mail.strErr.substr(0, strPrefix.size()), strPrefix);
    EXPECT_NE(mail.strErr.find("'First Name', 'Middle Name'"), std::string::npos) << mail.strErr;
    // The first line break is the last character, so the message stays on one line and nothing
    // follows it, however many columns it has to speak of.
    EXPECT_EQ(mail.strErr.find('\n'), mail.strErr.size() - 1);
    EXPECT_EQ(mail.strOut, "");
    EXPECT_EQ(mail.nStatus, 2);

    // One field is enough to load, the other columns ignored as before;
    // --map puts the cased header right.
    const CRunResult one = RunKtran({"walk", "--schema", "S.json", "one.csv"}, dir.Path());
    // The name column is a field, which is enough, and the single record is known by its row.
    // Notes is left out with a warning, not a refusal, because the run does not ask for --strict.
    EXPECT_EQ(one.strOut, "1\n");
    EXPECT_EQ(one.strErr,
              "ktran: warning: one.csv: ignoring columns not in the schema: 'Notes' (--strict refuses them)\n");
    // The same file that the first case of the table refuses. The renames give it three columns of
    // the schema, and --map applies to it both as A and as B. Notes has no rename and stays
    // outside the schema, which does not stop the load.
    const CRunResult mapped = RunKtran({"pair", "--schema", "S.json", "--map", "Name=name,Email=email,Phone=phone",
                                        "cased.csv", "cased.csv"},
                                       dir.Path());
    EXPECT_EQ(mapped.strOut, "1\t1\n");
    EXPECT_EQ(mapped.nStatus, 0) << mapped.strErr;
}

} // namespace
