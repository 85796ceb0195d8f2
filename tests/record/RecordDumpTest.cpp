// The record's dump: its header, one line per field up to the limit, and
// data that passes through the log untouched.
#include "RecordFixture.h"

namespace {

// Captures the log while PrintSelf runs and compares the entries with literal text. Entries under
// 4 are the dump itself, a header followed by field lines; those under 1 are error messages. The
// RecordDump fixture serves the ordinary cases with one record of three fields, and the later
// tests build their own maps for missing ids, odd data, arrays that do not fit and disabled
// logging. Those tests reset the last error first, so the code found afterwards comes from the
// dump.
const char kHeaderWithId[] = "\n         ***** Record Data :  Record Id - R1 *****\n";
const char kHeaderWithoutId[] = "\n         ***** Record Data :  *****\n";

class DumpFields : public FieldMap {
public:
    DumpFields()
    {
        Add("int", KFT_INTEGER, "Count");
        Add("str", KFT_STRING, "Title");
        Add("bin", KFT_BINARY, "Blob");
    }
};

class RecordDump : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "bin" is left unset so that one line shows how a field without a value is printed.
        ASSERT_EQ(m_rec.SetField("int", 12), KRC_OK);
        ASSERT_EQ(m_rec.SetField("str", "hello"), KRC_OK);
    }

    static std::vector<std::string> Lines(const LogCapture& log) { return log.Texts(4); }

    DumpFields m_fields;
    // Declared after m_fields, so the map already has its three templates when the record sizes
    // its value array, and still exists when the record releases its values.
    CKTranRec m_rec{"R1", nullptr, m_fields.Ptr()};
};

TEST_F(RecordDump, HeaderAndFieldLines)
{
    LogCapture log;
    ASSERT_EQ(m_rec.PrintSelf(), KRC_OK);
    const std::vector<std::string> expected = {
        kHeaderWithId,
        "Field Id : int , Field Name : Count , Field Type : Integer , Field Data : 12\n",
        "Field Id : str , Field Name : Title , Field Type : String , Field Data : hello\n",
        "Field Id : bin , Field Name : Blob , Field Type : Binary , Field Data : \n",
    };
    EXPECT_EQ(Lines(log), expected);
    // Every line is data for a fixed format.
    ASSERT_EQ(log.Entries().size(), 4u);
    // The id travels as an argument, not inside the format; a '%' in it would otherwise be taken
    // as a conversion.
    EXPECT_EQ(log.Entries()[0].strFormat, "%s *****\n");
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(log.Entries()[i].strFormat, "%s\n");
    }
    EXPECT_TRUE(log.Texts(1).empty());
}

TEST_F(RecordDump, FieldLimit)
{
    struct Case {
        int nCount;
        size_t nFieldLines;
    };
    // Among these counts -1 stands for all fields, while -2 prints the header only, as 0 does. A
    // count above the three fields, such as 5, stops at the last.
    const Case cases[] = {{0, 0}, {-1, 3}, {-2, 0}, {2, 2}, {3, 3}, {5, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCount);
        LogCapture log;
        ASSERT_EQ(m_rec.PrintSelf(c.nCount), KRC_OK);
        const std::vector<std::string> lines = Lines(log);
        ASSERT_EQ(lines.size(), c.nFieldLines + 1);
        EXPECT_EQ(lines[0], kHeaderWithId);
        if (c.nFieldLines > 0) {
            EXPECT_EQ(lines[1].substr(0, 16), "Field Id : int ,");
        }
    }
}

TEST(RecordDumpData, WithoutIdTheHeaderHasNoIdPart)
{
    FieldMap fields;
    CKTranRec rec(nullptr, fields.Ptr());
    LogCapture log;
    SetLastKestError(0);
    // A missing id does not fail the dump: GetRecordId logs and sets its code, but PrintSelf still
    // returns KRC_OK with a shorter header.
    EXPECT_EQ(rec.PrintSelf(), KRC_OK);
    EXPECT_EQ(log.Joined(4), kHeaderWithoutId);
    EXPECT_EQ(log.Joined(1), "CKTranRec::GetRecordId : Invalid record Id\n");
    EXPECT_EQ(GetLastKestError(), KERR_BAD_RECORD_ID);
}

// Ids, names and values with '%' are written as they are; a template without
// a name shows "(null)"; a field that cannot render reads "Invalid field".
TEST(RecordDumpData, DataIsWrittenAsIs)
{
    FieldMap fields;
    fields.Add("a%sb", KFT_STRING, "50%d");
    fields.Add("anon", static_cast<KFIELDTYPE>(42), nullptr);
    // Three templates give the record slots 0 to 2, so 99 is out of range. There are as many slots
    // as templates, so the dump goes ahead and only this field's read fails.
    fields.AddAt("late", KFT_INTEGER, 99);
    CKTranRec rec("id%n%s", nullptr, fields.Ptr());
    ASSERT_EQ(rec.SetField("a%sb", "%s%n%%"), KRC_OK);

    LogCapture log;
    SetLastKestError(0);
    ASSERT_EQ(rec.PrintSelf(), KRC_OK);
    const std::vector<std::string> expected = {
        "\n         ***** Record Data :  Record Id - id%n%s *****\n",
        "Field Id : a%sb , Field Name : 50%d , Field Type : String , Field Data : %s%n%%\n",
        "Field Id : anon , Field Name : (null) , Field Type : Invalid , Field Data : \n",
        "Field Id : late , Field Name : Name , Field Type : Integer , Field Data : Invalid field\n",
    };
    EXPECT_EQ(log.Texts(4), expected);
    EXPECT_EQ(log.Joined(1), "CKTranRec::GetField : Database is corrupt\n");
    EXPECT_EQ(GetLastKestError(), KERR_DB_CORRUPT);
}

// More templates than slots, or no slots at all: nothing is dumped.
TEST(RecordDumpData, CorruptRecordIsNotDumped)
{
    FieldMap fields;
    fields.Add("int", KFT_INTEGER);
    CKTranRec* pNoValues = NewRecordWithoutValues("R1", nullptr, fields.Ptr());
    CKTranRec* pShort = new CKTranRec("R2", nullptr, fields.Ptr());
    // pShort got one slot when the map held one template; now two templates face that one slot, so
    // the dump stops before the header.
    fields.Add("added", KFT_INTEGER);
    for (CKTranRec* pRec : {pNoValues, pShort}) {
        LogCapture log;
        SetLastKestError(0);
        EXPECT_EQ(pRec->PrintSelf(), KRC_ERROR);
        EXPECT_EQ(log.Joined(1), "CKTranRec::PrintSelf : Database is corrupt\n");
        EXPECT_TRUE(log.Texts(4).empty());
        EXPECT_EQ(GetLastKestError(), KERR_DB_CORRUPT);
    }
    delete pNoValues;
    {
        LogCapture quiet(false);   // its release reports the short array too
        delete pShort;
    }
}

// With logging off the dump does the same work: same result, same codes.
TEST(RecordDumpData, LoggingOffGivesSameResultAndCodes)
{
    FieldMap withBadField;
    withBadField.Add("int", KFT_INTEGER);
    withBadField.AddAt("late", KFT_INTEGER, 99);
    FieldMap empty;
    struct Case {
        const char* pszName;
        const char* pszId;
        const CMapStringToPtr* pMap;
        unsigned nCode;   // the last code the dump leaves
    };
    // Each case causes a single kind of error, because a later code would overwrite an earlier
    // one.
    const Case cases[] = {
        {"field that cannot render", "R1", withBadField.Ptr(), KERR_DB_CORRUPT},
        {"record without id", nullptr, empty.Ptr(), KERR_BAD_RECORD_ID},
    };
    for (const Case& c : cases) {
        CKTranRec rec(c.pszId, nullptr, c.pMap);
        for (bool bLogging : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.pszName << " logging " << bLogging);
            LogCapture log(bLogging);
            // The same record is dumped twice; without this reset the second pass could show the
            // code left by the first.
            SetLastKestError(0);
            EXPECT_EQ(rec.PrintSelf(), KRC_OK);
            EXPECT_EQ(GetLastKestError(), c.nCode);
            EXPECT_EQ(log.Entries().empty(), !bLogging);
        }
    }
}

}  // namespace
