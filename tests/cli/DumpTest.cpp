// ktran dump: the database's own dump, which shows every value as stored and
// so whether each kind of cell was read right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KtranRun.h"

namespace {

// Pins the exact text that ktran dump prints for a fixture holding one field of each type. The
// expected output is built from parts: this schema listing, then for each record a heading and one
// line per field. The test runs the command once per case and compares the whole of stdout, so a
// changed space or field order fails it. Field lines must therefore follow the index order listed
// here.
const char* const g_pszHeader =
    "\n         ***** Printing TranDB contents *****\n"
    "Field Id : age , Field Name : age , Field Type : Integer , Field Index : 0\n"
    "Field Id : score , Field Name : score , Field Type : Floating point , Field Index : 1\n"
    "Field Id : active , Field Name : active , Field Type : Boolean , Field Index : 2\n"
    "Field Id : name , Field Name : Full name , Field Type : String , Field Index : 3\n"
    "Field Id : born , Field Name : born , Field Type : Date , Field Index : 4\n"
    "Field Id : wake , Field Name : wake , Field Type : Time , Field Index : 5\n"
    "Field Id : seen , Field Name : seen , Field Type : Date/Time , Field Index : 6\n"
    "Field Id : stay , Field Name : stay , Field Type : TimeSpan , Field Index : 7\n"
    "Field Id : photo , Field Name : photo , Field Type : Binary , Field Index : 8\n";

// The leading newline leaves an empty line before each record, since the text before it already
// ends in one.
std::string RecordHeader(const char* pszId)
{
    // The first literal is made a std::string because two plain C strings cannot be joined with +.
    return std::string("\n         ***** Record Data :  Record Id - ") + pszId + " *****\n";
}

// Empty data still leaves the space after the last colon, so a field without a value ends in ": "
// before the newline.
std::string Line(const char* pszId, const char* pszName, const char* pszType, const char* pszData)
{
    return std::string("Field Id : ") + pszId + " , Field Name : " + pszName + " , Field Type : " + pszType +
           " , Field Data : " + pszData + "\n";
}

// Every type, at ordinary values and at the ends of its range, then a row
// of empty cells, which leaves every field without a value.
std::string FullDump()
{
    // The space after \xab ends the hex escape; a hex digit there would be read as part of it.
    // Binary content shows only as "Binary data", so this text cannot tell whether the bytes are
    // right, and an empty photo looks the same in "other" as in "empty".
    return g_pszHeader + RecordHeader("full") + Line("age", "age", "Integer", "-2147483648") +
           Line("score", "score", "Floating point", "2.5") + Line("active", "active", "Boolean", "TRUE") +
           Line("name", "Full name", "String", "Zo\xc3\xab \"Z\" 100%") + Line("born", "born", "Date", "2026-12-22") +
           Line("wake", "wake", "Time", "13:05:09") + Line("seen", "seen", "Date/Time", "2026-12-22 13:05:09") +
           Line("stay", "stay", "TimeSpan", "1020304") + Line("photo", "photo", "Binary", "Binary data") +
           RecordHeader("other") + Line("age", "age", "Integer", "2147483647") +
           Line("score", "score", "Floating point", "0.1") + Line("active", "active", "Boolean", "FALSE") +
           Line("name", "Full name", "String", "plain") + Line("born", "born", "Date", "0100-01-01") +
           Line("wake", "wake", "Time", "00:00:00") + Line("seen", "seen", "Date/Time", "9999-12-31 23:59:59") +
           Line("stay", "stay", "TimeSpan", "0000000") + Line("photo", "photo", "Binary", "") +
           RecordHeader("empty") + Line("age", "age", "Integer", "") + Line("score", "score", "Floating point", "") +
           Line("active", "active", "Boolean", "") + Line("name", "Full name", "String", "") +
           Line("born", "born", "Date", "") + Line("wake", "wake", "Time", "") +
           Line("seen", "seen", "Date/Time", "") + Line("stay", "stay", "TimeSpan", "") +
           Line("photo", "photo", "Binary", "");
}

struct CDumpCase {
    const char* pszName;
    // Placed between the schema and the data file on the command line; empty means no limits.
    std::vector<std::string> options;
    std::string strOut;
};

TEST(Dump, ShowsEveryValueAsStoredWithinTheLimitsAsked)
{
    // The limits cut records and the fields shown in each, not the schema listing: with 1 record
    // and 2 fields, all nine fields are still listed, followed by age and score of "full" alone.
    const std::vector<CDumpCase> cases = {
        {"everything", {}, FullDump()},
        {"one record, two fields", {"--records", "1", "--fields", "2"},
         g_pszHeader + RecordHeader("full") + Line("age", "age", "Integer", "-2147483648") +
             Line("score", "score", "Floating point", "2.5")},
        {"schema only", {"--records", "0"}, g_pszHeader},
    };
    for (const CDumpCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        std::vector<std::string> args = {"dump", "--schema", "types/schema.json"};
        // For "schema only" this gives dump --schema types/schema.json --records 0
        // types/records.csv.
        args.insert(args.end(), test.options.begin(), test.options.end());
        args.push_back("types/records.csv");
        const CRunResult result = RunKtran(args);
        EXPECT_EQ(result.strOut, test.strOut);
        EXPECT_EQ(result.strErr, "");
        EXPECT_EQ(result.nStatus, 0);
    }
}

} // namespace
