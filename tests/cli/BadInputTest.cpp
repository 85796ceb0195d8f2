// Input that ktran must refuse: one line on stderr naming the file, line and
// column and what was expected, exit status 2, and nothing on stdout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KtranExpect.h"

namespace {

// Runs ktran on malformed or missing input and hands the result, with the expected error text, to
// ExpectRefusal. Faults that lie in a file's content sit in tables of rows: two tables go through
// ExpectRefused, which writes a schema and a CSV to a scratch directory and runs walk there, while
// the table of duplicate ids is put through walk, pair and diff in turn. Files that cannot be
// opened are tested without a scratch directory, by argument lists alone. The expected texts
// depend on the exact bytes of the input, so a change to a row's data usually means recounting the
// position in its message.
struct CBadInput {
    // Goes into the test trace, so a failure in the shared code below tells which row it came
    // from.
    const char* pszName;
    const char* pszSchema;   // S.json; null for the fixture schema with one field of every type
    // A plain C string ends at its first zero byte, so a row cannot hold data with a NUL in it.
    const char* pszData;     // b.csv
    // For CSV faults the second number counts cells, not characters: in the row r1,ab"c the quote
    // is the sixth character, yet the message says 2:2 because it stands in the second cell.
    const char* pszError;
};

// With a single string field, a value such as x cannot fail a type conversion, so these rows reach
// the faults of layout, ids and encoding they are meant for. The unknown-field messages list the
// known columns, so adding a field here changes their expected text.
const char* const g_pszOneField =
    R"({"application_type": 1, "exclusion": false, "fields": [{"id": "a", "type": "string", "code": 1}]})";

const CBadInput g_aBadData[] = {
    {"integer", nullptr, "_id,age\nr1,x1\n",
     "b.csv:2:2: expected an integer from -2147483648 to 2147483647 for field 'age', got 'x1'"},
    {"integer past 32 bits", nullptr, "_id,age\nr1,1\nr2,2147483648\n",
     "b.csv:3:2: expected an integer from -2147483648 to 2147483647 for field 'age', got '2147483648'"},
    {"integer with blanks", nullptr, "_id,age\nr1, 7\n",
     "b.csv:2:2: expected an integer from -2147483648 to 2147483647 for field 'age', got ' 7'"},
    {"float with trailing text", nullptr, "_id,score\nr1,1.5x\n",
     "b.csv:2:2: expected a decimal number for field 'score', got '1.5x'"},
    {"float infinity", nullptr, "_id,score\nr1,inf\n",
     "b.csv:2:2: expected a decimal number for field 'score', got 'inf'"},
    {"float hexadecimal", nullptr, "_id,score\nr1,0x10\n",
     "b.csv:2:2: expected a decimal number for field 'score', got '0x10'"},
    {"boolean", nullptr, "_id,active\nr1,yes\n",
     "b.csv:2:2: expected true, false, 1 or 0 for field 'active', got 'yes'"},
    {"date that is not in the calendar", nullptr, "_id,born\nr1,2026-02-29\n",
     "b.csv:2:2: expected a date yyyy-mm-dd for field 'born', got '2026-02-29'"},
    {"date before the year 100", nullptr, "_id,born\nr1,0099-12-31\n",
     "b.csv:2:2: expected a date yyyy-mm-dd for field 'born', got '0099-12-31'"},
    {"time past the day", nullptr, "_id,wake\nr1,24:00:00\n",
     "b.csv:2:2: expected a time hh:mm:ss for field 'wake', got '24:00:00'"},
    {"datetime with an offset past a day", nullptr, "_id,seen\nr1,2026-12-22 13:05+24:00\n",
     "b.csv:2:2: expected a date and time yyyy-mm-dd hh:mm:ss for field 'seen', got '2026-12-22 13:05+24:00'"},
    {"timespan hours past the day", nullptr, "_id,stay\nr1,1:24:00:00\n",
     "b.csv:2:2: expected a time span d:hh:mm:ss for field 'stay', got '1:24:00:00'"},
    {"base64", nullptr, "_id,photo\nr1,Zm9v!\n", "b.csv:2:2: expected base64 data for field 'photo', got 'Zm9v!'"},
    {"long cell shortened", nullptr, "_id,photo\nr1,!AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n",
     "b.csv:2:2: expected base64 data for field 'photo', got '!AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA...'"},
    {"status", nullptr, "_id,_status\nr1,7\n", "b.csv:2:2: expected a record status from 1 to 4, got '7'"},
    {"unknown field", g_pszOneField, "_id,a,fax\n", "b.csv:1:3: unknown field 'fax' (expected one of _id, _status, a)"},
    {"field ids are case-sensitive", g_pszOneField, "A\n",
     "b.csv:1:1: unknown field 'A' (expected one of _id, _status, a)"},
    {"duplicate column", g_pszOneField, "a,_id,a\n", "b.csv:1:3: duplicate column 'a' (also column 1)"},
    {"duplicate record id", g_pszOneField, "_id,a\nr1,x\nr2,y\n\nr1,z\n",
     "b.csv:5:1: duplicate record id 'r1' (also on line 2)"},
    {"record id with a tab", g_pszOneField, "a,_id\nx,\"r\t1\"\n",
     "b.csv:2:2: expected a record id without tabs, line breaks or other control characters"},
    {"too many cells", g_pszOneField, "_id,a\nr1,x,y\n", "b.csv:2:3: expected 2 cells as in the header, got 3"},
    {"too few cells", g_pszOneField, "_id,a\nr1\n", "b.csv:2:2: expected 2 cells as in the header, got 1"},
    {"stray quote", g_pszOneField, "_id,a\nr1,ab\"c\n",
     "b.csv:2:2: stray quote (quote the whole cell and double every quote inside it)"},
    {"quote never closed", g_pszOneField, "_id,a\nr1,\"abc\nr2,x\n",
     "b.csv:2:2: a quoted cell is not closed before the end of the file"},
    // The row after a cell spanning two lines starts on line 4.
    {"not UTF-8", g_pszOneField, "_id,a\nr1,\"two\nlines\"\nr2,caf\xe9\n",
     "b.csv:4:2: expected UTF-8 text, got the byte 0xE9"},
    {"no header", g_pszOneField, "\n\n", "b.csv:1:1: expected a header row of field ids, got none"},
};

// Two kinds of position appear here. A syntax error has a line and a column counted in characters:
// the } in the first row is character 56. Other faults name the path of the key, with indexes from
// 0, so fields[1].type is the type of the second field. The line breaks inside the raw strings are
// plain JSON white space and do not show in those paths. The numeric limits are tested from just
// outside, as 65536 against 65535, or further off, as 70000.
const CBadInput g_aBadSchemas[] = {
    {"not JSON", R"({"application_type": 1, "exclusion": false, "fields": [})", "",
     "S.json:1:56: invalid JSON: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal"},
    {"not an object", "[]", "", "S.json: expected a JSON object with application_type, exclusion and fields, got []"},
    {"missing key", R"({"application_type": 1, "exclusion": false})", "", "S.json: fields: required key missing"},
    {"unknown key", R"({"application_type": 1, "exclusion": false, "fields": [], "colour": 1})", "",
     "S.json: colour: unknown key (expected one of application_type, exclusion, fields)"},
    {"key given twice", R"({"application_type": 1, "exclusion": false, "fields": [], "fields": []})", "",
     "S.json: key \"fields\" appears twice in one object"},
    {"negative application type", R"({"application_type": -1, "exclusion": false, "fields": []})", "",
     "S.json: application_type: expected an integer from 0 to 4294967295, got -1"},
    {"exclusion not a boolean", R"({"application_type": 1, "exclusion": "yes", "fields": []})", "",
     "S.json: exclusion: expected true or false, got \"yes\""},
    {"field type", R"({"application_type": 1, "exclusion": false, "fields": [
        {"id": "a", "type": "string", "code": 1}, {"id": "b", "type": "text", "code": 2}]})", "",
     "S.json: fields[1].type: expected one of integer, float, boolean, string, date, time, datetime, timespan, "
     "binary, got \"text\""},
    {"code past 16 bits", R"({"application_type": 1, "exclusion": false, "fields": [
        {"id": "a", "type": "string", "code": 65536}]})", "",
     "S.json: fields[0].code: expected an integer from 0 to 65535, got 65536"},
    {"code missing", R"({"application_type": 1, "exclusion": false, "fields": [{"id": "a", "type": "string"}]})", "",
     "S.json: fields[0].code: required key missing"},
    {"unknown field key", R"({"application_type": 1, "exclusion": false, "fields": [
        {"id": "a", "type": "string", "code": 1, "colour": "red"}]})", "",
     "S.json: fields[0].colour: unknown key (expected one of id, name, type, code, flags, display_order)"},
    {"duplicate field id", R"({"application_type": 1, "exclusion": false, "fields": [
        {"id": "a", "type": "string", "code": 1}, {"id": "a", "type": "integer", "code": 2}]})", "",
     "S.json: fields[1].id: duplicate field id \"a\" (also fields[0])"},
    {"reserved field id", R"({"application_type": 1, "exclusion": false, "fields": [
        {"id": "_status", "type": "integer", "code": 1}]})", "",
     "S.json: fields[0].id: \"_status\" is reserved for the record's own column"},
    {"unknown flag", R"({"application_type": 1, "exclusion": false, "fields": [
        {"id": "a", "type": "string", "code": 1, "flags": ["mandatory", "urgent"]}]})", "",
     "S.json: fields[0].flags[1]: expected one of mandatory, no_compare, default_filter or a number, got \"urgent\""},
    {"display order past 16 bits", R"({"application_type": 1, "exclusion": false, "fields": [
        {"id": "a", "type": "string", "code": 1, "display_order": 70000}]})", "",
     "S.json: fields[0].display_order: expected an integer from 0 to 65535, got 70000"},
};

// The files are passed by bare name with the scratch directory as a separate argument, which lets
// the expected messages begin with b.csv or S.json instead of a path that differs from run to run.
void ExpectRefused(const CBadInput& test)
{
    SCOPED_TRACE(test.pszName);
    // A new directory for each call, so no row can read a file left by the one before.
    CScratchDir dir;
    dir.Write("S.json", test.pszSchema ? test.pszSchema : ReadFile(FixturesDir() + "/types/schema.json"));
    dir.Write("b.csv", test.pszData);
    // --strict: columns the schema does not know are refused, not ignored.
    ExpectRefusal(RunKtran({"walk", "--strict", "--schema", "S.json", "b.csv"}, dir.Path()), test.pszError);
}

TEST(BadInput, DataFilesAreRefusedWithFileLineAndColumn)
{
    // A gtest assertion that fails inside a called function leaves at most that function, so the
    // loop goes on and one run shows the other failing rows too.
    for (const CBadInput& test : g_aBadData)
        ExpectRefused(test);
}

TEST(BadInput, SchemasAreRefusedNamingTheKey)
{
    for (const CBadInput& test : g_aBadSchemas)
        ExpectRefused(test);
}

TEST(BadInput, UnreadableFilesAreNamed)
{
    // Holds the whole argument list, since the command and the position of the faulty name vary
    // from case to case.
    struct CCase {
        std::vector<std::string> args;
        const char* pszError;
    };
    // One name in each list is at fault, so the message can have only one cause. A file that
    // cannot be opened has no line or column to report; its name is quoted as it was given on the
    // command line.
    const CCase cases[] = {
        {{"walk", "--schema", "types/schema.json", "missing.csv"},
         "cannot open 'missing.csv': No such file or directory"},
        // A directory is read as its address books or calendars.
        {{"walk", "--schema", "types/schema.json", "types"},
         "types: the directory holds no vCard (.vcf) or iCalendar (.ics) files"},
        {{"pair", "--schema", "nope.json", "quoting/a.csv", "quoting/b.csv"},
         "cannot open 'nope.json': No such file or directory"},
        {{"pair", "--schema", "quoting/schema.json", "quoting/a.csv", "missing.csv"},
         "cannot open 'missing.csv': No such file or directory"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszError);
        ExpectRefusal(RunKtran(test.args), test.pszError);
    }
}

// A fault in B, the last file read, after A has loaded: still nothing on
// stdout, since the output is written only when the whole run succeeded.
TEST(BadInput, PairPrintsNothingWhenBFailsLate)
{
    CScratchDir dir;
    dir.Write("S.json", ReadFile(FixturesDir() + "/quoting/schema.json"));
    dir.Write("a.csv", "_id,title\na1,x\n");
    dir.Write("b.csv", "_id,title\nb1,x\nb2,y\nb2,z\n");
    ExpectRefusal(RunKtran({"pair", "--schema", "S.json", "a.csv", "b.csv"}, dir.Path()),
                  "b.csv:4:1: duplicate record id 'b2' (also on line 3)");
}

// Pairing lets go of each record of B once it is paired, so B's ids are
// checked apart from the database: the refusal must read as when the file
// is held whole (walk), also where a row's number stands in for its id.
struct CDuplicateCase {
    const char* pszName;
    const char* pszB;
    const char* pszError;
};

const CDuplicateCase g_aDuplicates[] = {
    {"given id takes a row number", "_id,title\n,x\n1,y\n", "b.csv:3:1: duplicate record id '1' (also on line 2)"},
    {"row number meets a given id", "_id,title\n2,x\n,y\n", "b.csv:3:1: duplicate record id '2' (also on line 2)"},
    {"after a blank line and a cell on two lines", "_id,title\nb1,\"two\nlines\"\n\nb1,z\n",
     "b.csv:5:1: duplicate record id 'b1' (also on line 2)"},
};

TEST(BadInput, DuplicateIdsOfBReadAsWhenHeld)
{
    for (const CDuplicateCase& test : g_aDuplicates) {
        SCOPED_TRACE(test.pszName);
        CScratchDir dir;
        dir.Write("S.json", ReadFile(FixturesDir() + "/quoting/schema.json"));
        // A needs to be valid and no more: its fault-free row lets pair and diff get as far as B,
        // and walk is not given this file.
        dir.Write("a.csv", "_id,title\na1,x\n");
        dir.Write("b.csv", test.pszB);
        // The three commands are held to one expected text, which is how the test shows that pair
        // and diff report a duplicate just as walk does.
        ExpectRefusal(RunKtran({"walk", "--schema", "S.json", "b.csv"}, dir.Path()), test.pszError);
        ExpectRefusal(RunKtran({"pair", "--schema", "S.json", "a.csv", "b.csv"}, dir.Path()), test.pszError);
        ExpectRefusal(RunKtran({"diff", "--schema", "S.json", "a.csv", "b.csv"}, dir.Path()), test.pszError);
    }
}

} // namespace
