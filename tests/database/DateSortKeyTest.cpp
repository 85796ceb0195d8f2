// The key of one record: its date, with the time of day of its time field
// merged in where there is one.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DateSortFixture.h"
#include "database/SortKey.h"

namespace {

// One second as a fraction of a day.
constexpr double kSecond = 1.0 / 86400.0;

KRETURNCODE KeyOf(CSortDb& db, CKTranRec* pRecord, const char* pszTimeField, COleDateTime& dtKey)
{
    CKSortFields fields;
    KGetSortFields(CKTranDBTestAccess::FieldMap(db.Db()), "Date", pszTimeField, fields);
    return KGetSortKey(pRecord, fields, dtKey);
}

struct SKeyCase {
    const char* pszName;
    double dDate;
    double dTime;
    const char* pszTimeField;   // the time field id the sort knows, "" for none
    double dExpectedKey;
    KRETURNCODE eExpected;
};

TEST(DateSortKey, DateMergedWithTimeOfDay)
{
    const SKeyCase aCases[] = {
        {"date alone", 700.2, kNoValue, "Time", 700.2, KRC_OK},
        {"time of day replaces the date's", 700.2, 0.75, "Time", 700.75, KRC_OK},
        {"the time value's own date is dropped", 700.2, 3.25, "Time", 700.25, KRC_OK},
        {"no time field known", 700.2, 0.75, "", 700.2, KRC_OK},
        {"time field not in the schema", 700.2, 0.75, "Elsewhere", 700.2, KRC_OK},
        {"absent time keeps the date's own time", 700.2, KDATE_NONE, "Time", 700.2, KRC_OK},
        {"no date value", kNoValue, 0.75, "Time", 0.0, KRC_NODATA},
        {"no date marker", KDATE_NONE, 0.75, "Time", 0.0, KRC_NODATA},
        // Before day zero the fraction still counts forward from midnight:
        // 1899-12-29 18:00 merged with noon is 1899-12-29 12:00.
        {"negative day", -1.75, 0.5, "Time", -1.5, KRC_OK},
        {"whole seconds, rounded down", 700.0, 0.5 + 0.4 * kSecond, "Time", 700.5, KRC_OK},
        {"whole seconds, rounded up", 700.0, 0.5 + 0.6 * kSecond, "Time", 700.5 + kSecond, KRC_OK},
        // Beyond the calendar the parts cannot be merged; the date stays as
        // read instead of falling to zero.
        {"date after year 9999", 3.0e6 + 0.2, 0.75, "Time", 3.0e6 + 0.2, KRC_OK},
        {"date before year 100", -7.0e5 - 0.2, 0.75, "Time", -7.0e5 - 0.2, KRC_OK},
        {"time after year 9999", 700.2, 3.0e6 + 0.75, "Time", 700.2, KRC_OK},
    };
    for (const SKeyCase& c : aCases) {
        CSortDb db(2);
        CKTranRec* pRecord = db.Add(1, c.dDate, c.dTime);
        COleDateTime dtKey(-42.0);
        EXPECT_EQ(KeyOf(db, pRecord, c.pszTimeField, dtKey),
                  c.eExpected)
            << c.pszName;
        EXPECT_DOUBLE_EQ(dtKey.m_dt, c.dExpectedKey) << c.pszName;
        EXPECT_EQ(dtKey.GetStatus(), COleDateTime::valid) << c.pszName;
    }
}

TEST(DateSortKey, ValueOfAnyFieldTypeIsReadAsDayNumber)
{
    CSortDb db(2, {{"Date", 8, KFT_FLOAT}});
    CKTranRec* pRecord = db.Add(1);
    ASSERT_EQ(pRecord->SetField("Date", 12.5), KRC_OK);
    COleDateTime dtKey;
    EXPECT_EQ(KeyOf(db, pRecord, "", dtKey), KRC_OK);
    EXPECT_DOUBLE_EQ(dtKey.m_dt, 12.5);
}

// A recurring object that answers from a table and remembers the type it
// was handed for each field. Like a real one it may write the type back.
class CTableRecurring : public CKRecurring {
public:
    std::map<std::string, double> values;
    std::map<std::string, KFIELDTYPE> typesSeen;
    std::vector<std::string> reads;
    bool bOkWithoutValue = false;

    KRETURNCODE SetField(const char*, KFIELDTYPE, const tagKFIELD*) override { return KRC_ERROR; }
    KRETURNCODE GetField(const char* pszFieldId, KFIELDTYPE& eType, const tagKFIELD*& pValue) override
    {
        reads.push_back(pszFieldId);
        typesSeen[pszFieldId] = eType;
        eType = KFT_BINARY;
        auto it = values.find(pszFieldId);
        if (bOkWithoutValue) {
            pValue = nullptr;
            return KRC_OK;
        }
        if (it == values.end())
            return KRC_NODATA;
        m_cells[pszFieldId].dtValue = it->second;
        pValue = &m_cells[pszFieldId];
        return KRC_OK;
    }
    KRETURNCODE PrintSelf() override { return KRC_OK; }
    KRETURNCODE GetStrData(const char*, KFIELDTYPE, int, CString&, int) override { return KRC_ERROR; }

private:
    std::map<std::string, tagKFIELD> m_cells;
};

// Gives a record of the database a recurring object for the test's span,
// taking it back before the record is destroyed.
class CRecurringRecord {
public:
    CRecurringRecord(CSortDb& db, CTableRecurring& object) : m_pRecord(db.Add(1))
    {
        m_pRecord->SetRecurRecStatus(1);
        m_pRecord->SetRecurringObject(&object);
    }
    ~CRecurringRecord() { m_pRecord->SetRecurRecStatus(0); }
    CKTranRec* Get() { return m_pRecord; }

private:
    CKTranRec* m_pRecord;
};

TEST(DateSortKey, RecurringObjectIsAskedForEachFieldsOwnType)
{
    CSortDb db(2, {{"Date", 8, KFT_DATETIME}, {"Time", 9, KFT_TIME}});
    CTableRecurring object;
    object.values = {{"Date", 700.2}, {"Time", 0.75}};
    CRecurringRecord record(db, object);
    COleDateTime dtKey;
    EXPECT_EQ(KeyOf(db, record.Get(), "Time", dtKey), KRC_OK);
    EXPECT_DOUBLE_EQ(dtKey.m_dt, 700.75);
    EXPECT_EQ(object.typesSeen["Date"], KFT_DATETIME);
    EXPECT_EQ(object.typesSeen["Time"], KFT_TIME);
}

TEST(DateSortKey, TimeIsNotReadWithoutDate)
{
    struct SCase {
        const char* pszName;
        bool bOkWithoutValue;
        std::map<std::string, double> values;
    };
    const SCase aCases[] = {
        {"no date", false, {{"Time", 0.75}}},
        {"no date marker", false, {{"Date", KDATE_NONE}, {"Time", 0.75}}},
        {"answer without a value", true, {{"Date", 700.2}, {"Time", 0.75}}},
    };
    for (const SCase& c : aCases) {
        CSortDb db(2);
        CTableRecurring object;
        object.values = c.values;
        object.bOkWithoutValue = c.bOkWithoutValue;
        CRecurringRecord record(db, object);
        COleDateTime dtKey(5.0);
        EXPECT_EQ(KeyOf(db, record.Get(), "Time", dtKey),
                  KRC_NODATA)
            << c.pszName;
        EXPECT_EQ(dtKey.m_dt, 0.0) << c.pszName;
        EXPECT_EQ(object.reads, std::vector<std::string>{"Date"}) << c.pszName;
    }
}

}  // namespace
