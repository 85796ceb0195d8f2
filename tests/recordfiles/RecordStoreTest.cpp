// The packed values of a file: every record reads back as it was added
// (absent and empty values, folded texts, what no field holds, a value
// larger than a block), views stay valid as the store grows, fields the
// store does not keep read as absent, and the loader fills a store as it
// fills CLoadedRecords.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recordfiles/Load.h"
#include "recordfiles/RecordStore.h"
#include "recordfiles/Schema.h"
#include "ScratchDir.h"

namespace {

// A non-empty strStored marks the value as folded, so a fold that gives an empty text can't be
// built here. Value(true, "ÉMILE", "émile") has bFolded set; Value(true, "Ana") has not.
CLoadedValue Value(bool bPresent, std::string strRaw, std::string strStored = std::string())
{
    CLoadedValue value;
    value.bPresent = bPresent;
    value.strRaw = std::move(strRaw);
    value.bFolded = !strStored.empty();
    value.strStored = std::move(strStored);
    return value;
}

// The default status of 1 is also the one a record fresh from Begin() has, which a test below
// checks.
CLoadedRecord Record(std::string strId, std::vector<CLoadedValue> values, std::vector<CLoadedOther> others = {},
                     int nStatus = 1)
{
    CLoadedRecord record;
    record.strId = std::move(strId);
    record.nStatus = nStatus;
    record.values = std::move(values);
    record.others = std::move(others);
    return record;
}

// An empty kept means that the store keeps every field. Otherwise it needs one entry for each
// expected value, because it is indexed by field number.
void ExpectSame(const CLoadedRecord& expected, const CRecordView& view, const std::vector<bool>& kept = {})
{
    EXPECT_EQ(view.strId, expected.strId);
    EXPECT_EQ(view.nStatus, expected.nStatus);
    // Guards the indexing below. A failed ASSERT leaves this function alone, so the calling test
    // goes on with its next record.
    ASSERT_EQ(view.values.size(), expected.values.size());
    for (size_t i = 0; i < expected.values.size(); ++i) {
        if (!kept.empty() && !kept[i]) {
            // A field not kept must read as absent with no text, even where the record added had a
            // value there.
            EXPECT_FALSE(view.values[i].bPresent) << expected.strId << " field " << i;
            EXPECT_TRUE(view.values[i].strRaw.empty()) << expected.strId << " field " << i;
            continue;
        }
        const CLoadedValue& value = expected.values[i];
        // Presence is compared apart from the text, since an absent value and an empty one both
        // have an empty strRaw.
        EXPECT_EQ(view.values[i].bPresent, value.bPresent) << expected.strId << " field " << i;
        EXPECT_EQ(view.values[i].strRaw, value.strRaw) << expected.strId << " field " << i;
        EXPECT_EQ(view.values[i].Stored(), value.Stored()) << expected.strId << " field " << i;
    }
    ASSERT_EQ(view.others.size(), expected.others.size()) << expected.strId;
    for (size_t i = 0; i < expected.others.size(); ++i) {
        EXPECT_EQ(view.others[i].strName, expected.others[i].strName);
        EXPECT_EQ(view.others[i].strText, expected.others[i].strText);
    }
}

// Each record has three values, to fit the stores of three fields made below. The order counts
// too: the Begin test reads the record at index 3 as the one with others.
std::vector<CLoadedRecord> Samples()
{
    return {
        Record("plain", {Value(true, "Ana"), Value(true, "2026-01-02 10:00:00"), Value(true, "x")}),
        Record("absent and empty", {Value(false, ""), Value(true, ""), Value(false, "")}, {}, 4),
        Record("folded", {Value(true, "ÉMILE", "émile"), Value(true, "1"), Value(true, "Straße", "strasse")}),
        Record("others", {Value(true, "a"), Value(false, ""), Value(true, "b")},
               {{"X-SKYPE", "X-SKYPE:ana"}, {"notes", ""}, {"VALARM/TRIGGER", "TRIGGER:-PT5M\nTRIGGER:-PT1H"}}),
        Record(std::string(300, 'i'), {Value(true, std::string(200, 'v')), Value(true, std::string(1, '\0')),
                                       Value(true, "tab\there\nline")}),
        // Larger than a block, so it gets one of its own.
        Record("huge", {Value(true, std::string(3 << 20, 'h')), Value(true, "after"), Value(false, "")}),
        Record("", {Value(true, "no id"), Value(false, ""), Value(false, "")}),
    };
}

TEST(RecordStoreTest, RecordsReadBackAsAddedWhileTheStoreGrows)
{
    const std::vector<CLoadedRecord> samples = Samples();
    CRecordStore store(3);
    // One view for each sample, so that a later Get() into another view can't refresh what an
    // early one points to.
    std::vector<CRecordView> early(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        store.Add(samples[i]);
        // Taken right after its own record is added, so each view has lived through every later
        // Add(), the huge record's included for those before it.
        store.Get(i, early[i]);
    }
    // Enough more records to fill many blocks: the views taken first still
    // read what they read.
    for (size_t i = 0; i < 40000; ++i)
        store.Add(Record("r" + std::to_string(i), {Value(true, std::string(40, 'a' + i % 26)), Value(false, ""),
                                                     Value(true, std::to_string(i))}));
    ASSERT_EQ(store.Size(), samples.size() + 40000);
    CRecordView view;
    for (size_t i = 0; i < samples.size(); ++i) {
        // Cut to 20 characters because one sample has an id of 300.
        SCOPED_TRACE(samples[i].strId.substr(0, 20));
        // The early view is compared before a new one is taken, so a failure tells a view gone
        // stale from a record stored wrongly.
        ExpectSame(samples[i], early[i]);
        store.Get(i, view);
        ExpectSame(samples[i], view);
        EXPECT_EQ(store.Id(i), samples[i].strId);
        // Value() reads one field without filling a view, and must agree with what Get() gives.
        for (size_t nField = 0; nField < 3; ++nField) {
            EXPECT_EQ(store.Value(i, nField).strRaw, samples[i].values[nField].strRaw);
            EXPECT_EQ(store.Value(i, nField).bPresent, samples[i].values[nField].bPresent);
        }
    }
    // The last record: seven samples come first, so r39999 is at index 40006 of 40007.
    store.Get(samples.size() + 39999, view);
    EXPECT_EQ(view.strId, "r39999");
    EXPECT_EQ(view.values[2].strRaw, "39999");
    // The huge value alone takes 3 << 20 bytes, so with the other records the total must be
    // greater.
    EXPECT_GT(store.Bytes(), size_t(3) << 20);
}

TEST(RecordStoreTest, FieldsNotKeptReadAsAbsentAndOthersAsNone)
{
    // The field left out is the middle one, so field 2 must still be found under its own number
    // and not move down to 1.
    const std::vector<bool> kept = {true, false, true};
    CRecordStore store(3, kept, false);
    const std::vector<CLoadedRecord> samples = Samples();
    for (const CLoadedRecord& record : samples)
        store.Add(record);
    EXPECT_FALSE(store.Keeps(1));
    EXPECT_FALSE(store.KeepsOthers());
    CRecordView view;
    for (size_t i = 0; i < samples.size(); ++i) {
        CLoadedRecord expected = samples[i];
        // ExpectSame() then demands a view without others. This matters for the sample at index 3,
        // the one that has some.
        expected.others.clear();
        store.Get(i, view);
        ExpectSame(expected, view, kept);
        EXPECT_FALSE(store.Value(i, 1).bPresent);
        EXPECT_EQ(store.Value(i, 2).strRaw, samples[i].values[2].strRaw);
    }
}

TEST(RecordStoreTest, BeginGivesAClearedRecordEachTime)
{
    CRecordStore store(3);
    for (const CLoadedRecord& record : Samples()) {
        CLoadedRecord& scratch = store.Begin();
        // Replaces the whole scratch record, its values and others included, so whatever Begin()
        // fails to clear would show up after the loop.
        scratch = record;
        store.Commit();
    }
    // The last sample committed has "no id" as its first value; the checks below would find it if
    // the scratch record were handed out as it was left.
    const CLoadedRecord& scratch = store.Begin();
    EXPECT_TRUE(scratch.strId.empty());
    EXPECT_EQ(scratch.nStatus, 1);
    ASSERT_EQ(scratch.values.size(), 3u);
    for (const CLoadedValue& value : scratch.values) {
        EXPECT_FALSE(value.bPresent);
        EXPECT_TRUE(value.strRaw.empty());
        EXPECT_FALSE(value.bFolded);
    }
    EXPECT_TRUE(scratch.others.empty());
    CRecordView view;
    // Begin() was called again without a Commit(), and the records committed earlier must still
    // read back. Index 3 is the sample with others, one of them of two lines.
    store.Get(3, view);
    ExpectSame(Samples()[3], view);
}

// The loader's two ways of keeping values agree, for every format and with
// a fold: CLoadedRecords and the store see the same records.
TEST(RecordStoreTest, TheLoaderFillsAStoreAsItFillsLoadedRecords)
{
    CScratchDir dir;
    // The CSV file below also has a column "extra" that names no field here, and its rows mix
    // quoted and unquoted empty cells, an empty status and a quoted comma.
    dir.Write("s.json", R"({"application_type": 1, "exclusion": true, "fields": [
        {"id": "name", "type": "string", "code": 100},
        {"id": "born", "type": "date", "code": 101},
        {"id": "note", "type": "string", "code": 102, "flags": ["no_compare"]}]})");
    dir.Write("a.csv", "_id,_status,name,born,note,extra\n"
                       "a1,2,Émile Zola,1840-04-02,,x\n"
                       "a2,,\"\",,\"a, b\",\n"
                       "a3,4,ÅSA,2001-01-01,note,\n");
    // The second card has no UID, and its note holds an escaped comma.
    dir.Write("a.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u1\r\nFN:Ana Souza\r\nX-SKYPE:ana\r\nEND:VCARD\r\n"
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Pat\r\nNOTE:met\\, once\r\nEND:VCARD\r\n");
    struct CCase {
        const char* pszFile;
        CSchema schema;
    };
    // LoadSchema() reads s.json from the folder, so the file must be written before this line.
    const CCase aCases[] = {{"a.csv", LoadSchema(dir.Path() + "/s.json")}, {"a.vcf", VcardSchema()}};
    for (const CCase& test : aCases)
        for (EFold eFold : {EFold::eNone, EFold::eAccents}) {
            SCOPED_TRACE(test.pszFile);
            CInputOptions input;
            input.eFold = eFold;
            // Each load gets a database of its own, so the second doesn't meet the records of the
            // first.
            CDatabase db1(test.schema), db2(test.schema);
            CProgress progress(false);
            CLoadedRecords records;
            LoadRecords(db1, test.schema, dir.Path() + "/" + test.pszFile, progress, input, &records);
            // The store is made as wide as the schema, since the two formats have different
            // fields.
            CRecordStore store(test.schema.fields.size());
            CLoadOptions load;
            load.pStore = &store;
            LoadRecords(db2, test.schema, dir.Path() + "/" + test.pszFile, progress, input, load);
            ASSERT_EQ(store.Size(), records.size());
            // Without this, two empty results would agree and the loop below would check nothing.
            ASSERT_FALSE(records.empty());
            CRecordView view;
            for (size_t i = 0; i < records.size(); ++i) {
                store.Get(i, view);
                ExpectSame(records[i], view);
            }
        }
}

} // namespace
