// The database's dump: header, schema lines and the records' own dumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LifecycleTestUtil.h"
#include "LogCapture.h"
#include "kvUtil.h"

namespace {

// Holds no format specifier, so the same text can be expected both as the format and as the
// written line.
const std::string kHeader = "\n         ***** Printing TranDB contents *****\n";
const std::string kRecordHeaderStart = "\n         ***** Record Data : ";

// A line shorter than the prefix compares unequal and is not counted.
int CountStartingWith(const std::vector<std::string>& lines, const std::string& strPrefix)
{
    int n = 0;
    for (const std::string& s : lines)
        n += s.compare(0, strPrefix.size(), strPrefix) == 0 ? 1 : 0;
    return n;
}

class DbDumpTest : public ::testing::Test {
protected:
    // The fields put awkward values into the dump: percent signs in an id and a name, a null name,
    // and a type value outside the known ones.
    void SetUp() override
    {
        m_db.Open();
        ASSERT_EQ(m_db.AddField("a%sb", "100%", KFT_STRING, 0, 0), KRC_OK);
        ASSERT_EQ(m_db.AddField("n", nullptr, KFT_INTEGER, 0, 0), KRC_OK);
        ASSERT_EQ(m_db.AddField("odd", "Odd", static_cast<KFIELDTYPE>(42), 0, 0), KRC_OK);
        ASSERT_EQ(m_db.AddField("when", "When", KFT_DATETIME, 0, 0), KRC_OK);
        m_db.Close();   // the dump does not need an open database
    }

    CKTranDB m_db{0, 0};
};

TEST_F(DbDumpTest, HeaderAndSchemaLinesAreWrittenExactly)
{
    LogCapture log;
    EXPECT_EQ(m_db.PrintSelf(), KRC_OK);
    const std::vector<LogEntry>& entries = log.Entries();
    // One header and four schema lines. The checks below index the entries, so a wrong count has
    // to end the test here.
    ASSERT_EQ(entries.size(), 5u);
    // The header is the one text passed as the format itself.
    EXPECT_EQ(entries[0].nLevel, 4);
    EXPECT_EQ(entries[0].strFormat, kHeader);
    EXPECT_EQ(entries[0].strText, kHeader);
    const std::string expected[] = {
        "Field Id : a%sb , Field Name : 100% , Field Type : String , Field Index : 0\n",
        "Field Id : n , Field Name : (null) , Field Type : Integer , Field Index : 1\n",
        "Field Id : odd , Field Name : Odd , Field Type : Invalid , Field Index : 2\n",
        "Field Id : when , Field Name : When , Field Type : Date/Time , Field Index : 3\n",
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i + 1].nLevel, 4);
        // The line is finished first and passed as an argument, so the percent signs in the id and
        // the name are not read as specifiers.
        EXPECT_EQ(entries[i + 1].strFormat, "%s\n");
        EXPECT_EQ(entries[i + 1].strText, expected[i]);
    }
}

// Entries without a record are passed over and not counted; the field
// count goes on to each record's own dump.
TEST_F(DbDumpTest, RecordCountLimitsTheRecordsAndFieldCountGoesOn)
{
    PutRecord(m_db, "r1");
    PutEmptyEntry(m_db);
    PutRecord(m_db, "r2");
    PutRecord(m_db, "r3");
    struct Case {
        int nRecords;
        int nFields;
        int nHeaders;
    };
    // A record count of -1 means all, but -2 gives none. With {3, 2} there are 4 schema lines and
    // 3 * 2 field lines, 10 in all; {10, 1} stops at the three records there are. {2, 0} must get
    // past the empty entry to reach r2.
    const Case cases[] = {{-1, -1, 3}, {0, -1, 0}, {1, -1, 1}, {2, 0, 2}, {3, 2, 3}, {10, 1, 3}, {-2, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nRecords) + "/" + std::to_string(c.nFields));
        LogCapture log;
        EXPECT_EQ(m_db.PrintSelf(c.nRecords, c.nFields), KRC_OK);
        const std::vector<std::string> lines = log.Texts(4);
        // The records' dumps start their field lines with the same words as the schema lines, so
        // both kinds are counted together.
        EXPECT_EQ(CountStartingWith(lines, "Field Id : "), 4 + c.nHeaders * (c.nFields == -1 ? 4 : c.nFields));
        EXPECT_EQ(CountStartingWith(lines, kRecordHeaderStart), c.nHeaders);
    }
}

// The same work is done with logging off: the records' dumps still ask for
// their ids, so the same last-error code results.
TEST_F(DbDumpTest, LoggingOffGivesTheSameResult)
{
    // Asking this record for its id fails and sets KERR_BAD_RECORD_ID, which shows that the work
    // was done even when nothing is logged.
    PutRecord(m_db, nullptr);
    for (bool bLogging : {true, false}) {
        SCOPED_TRACE(bLogging);
        LogCapture log(bLogging);
        SetLastKestError(0);
        EXPECT_EQ(m_db.PrintSelf(), KRC_OK);
        EXPECT_EQ(GetLastKestError(), KERR_BAD_RECORD_ID);
        EXPECT_EQ(log.Entries().empty(), !bLogging);
    }
}

TEST(DbDumpEmpty, DatabaseWithoutFieldsOrRecordsWritesTheHeaderOnly)
{
    // One database has an empty field map of its own, the other was given a null map; both must
    // get through without a schema line.
    CKTranDB db(0, 0);
    CKTranDB withoutMap(0, nullptr, 0);
    for (CKTranDB* pDB : {&db, &withoutMap}) {
        LogCapture log;
        EXPECT_EQ(pDB->PrintSelf(), KRC_OK);
        EXPECT_EQ(log.Texts(), std::vector<std::string>{kHeader});
    }
}

TEST(DbDumpFieldTypeText, EveryTypeHasItsName)
{
    struct Case {
        int nType;
        const char* pszText;
    };
    // The values 0, 10 and -1 lie just outside the range 1 to 9 and must fall back to Invalid.
    const Case cases[] = {{1, "Integer"}, {2, "Floating point"}, {3, "Boolean"}, {4, "String"},
                          {5, "Date"},    {6, "Time"},           {7, "Date/Time"}, {8, "TimeSpan"},
                          {9, "Binary"},  {0, "Invalid"},        {10, "Invalid"},  {-1, "Invalid"}};
    CKTranDB db(0, 0);
    for (const Case& c : cases)
        EXPECT_EQ(DB::GetStrFieldType(db, static_cast<KFIELDTYPE>(c.nType)), c.pszText) << c.nType;
}

}  // namespace
