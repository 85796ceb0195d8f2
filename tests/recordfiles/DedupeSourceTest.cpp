// Duplicates inside one source: each record's twin is the first record
// before it that the module finds equal, its leader the first record of its
// chain of twins, and identity comes first. The random test holds dedupe to
// the pairing of the same rows against themselves, the empty family of
// strings (null, "", "--") and the subject code's strict "" among the
// values, where equality is neither transitive nor always reflexive.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "recordfiles/Dedupe.h"
#include "recordfiles/Pairing.h"
#include "recordfiles/Values.h"

namespace {

// name is compared leniently, subject under the subject code (its "" equals
// no ""), n exactly, note never.
const char* const g_pszSchema = R"({
  "application_type": 1,
  "exclusion": true,
  "fields": [
    { "id": "name", "type": "string", "code": 100 },
    { "id": "subject", "type": "string", "code": 711 },
    { "id": "n", "type": "integer", "code": 101 },
    { "id": "note", "type": "string", "code": 102, "flags": ["no_compare"] }
  ]
})";

// A string cell: no value, a value holding a null string (which no file
// gives, but the module's callers can store), or a text.
struct CText {
    enum EKind { eAbsent, eNull, eText } eKind = eAbsent;
    std::string str;
};

CText Text(const char* psz) { return CText{CText::eText, psz}; }
const CText g_null{CText::eNull, ""};
const CText g_absent{};

struct CRow {
    std::string strId;
    CText name;
    CText subject = Text("s");
    int nN = 1;
    std::string strIdentity;   // given by LoadIdentified; empty for none
};

CRow Row(const char* pszId, CText name, CText subject = Text("s"), int nN = 1, const char* pszIdentity = "")
{
    return CRow{pszId, std::move(name), std::move(subject), nN, pszIdentity};
}

class CRowsSource : public CRecordSource {
public:
    explicit CRowsSource(std::vector<CRow> rows) : m_rows(std::move(rows)) {}

    void Load(CDatabase& db, const CRecordHandler* pOnRecord) override
    {
        for (const CRow& row : m_rows) {
            CKTranRec* pRecord = nullptr;
            ASSERT_EQ(db.Db().AddNew(row.strId.c_str(), pRecord), KRC_OK);
            Store(*pRecord, "name", row.name);
            Store(*pRecord, "subject", row.subject);
            ASSERT_EQ(pRecord->SetField("n", row.nN), KRC_OK);
            if (pOnRecord != nullptr)
                (*pOnRecord)(*pRecord);
        }
    }

    void LoadIdentified(CDatabase& db, std::vector<std::string>& identities) override
    {
        identities.clear();
        for (const CRow& row : m_rows)
            identities.push_back(row.strIdentity);
        Load(db, nullptr);
    }

    long Skipped() const override { return 3; }

private:
    static void Store(CKTranRec& record, const char* pszField, const CText& text)
    {
        if (text.eKind == CText::eAbsent)
            return;
        ASSERT_EQ(record.SetField(pszField, text.eKind == CText::eNull ? nullptr : text.str.c_str()), KRC_OK);
    }

    std::vector<CRow> m_rows;
};

// "id>twin>leader" per record ("id" alone for one without a twin), "=" for
// a twin by identity, then the counts.
std::vector<std::string> Outcome(const CDedupe& dedupe)
{
    std::vector<std::string> outcome;
    for (const CDedupeRecord& record : dedupe.records) {
        std::string strLine = record.strId;
        if (record.nTwin >= 0)
            strLine += (record.bByIdentity ? "=" : ">") + std::to_string(record.nTwin) + ">" +
                       std::to_string(record.nLeader);
        outcome.push_back(strLine);
    }
    outcome.push_back("groups " + std::to_string(dedupe.nGroups) + ", duplicates " +
                      std::to_string(dedupe.nDuplicates) + ", skipped " + std::to_string(dedupe.nSkipped));
    return outcome;
}

struct CDedupeCase {
    const char* pszName;
    std::vector<CRow> rows;
    bool bByIdentity;
    std::vector<std::string> expected;
};

const std::vector<CDedupeCase>& DedupeCases()
{
    static const std::vector<CDedupeCase> s_cases = {
        {"FirstEarlierTwinWins",
         {Row("r0", Text("Ana")), Row("r1", Text("Li")), Row("r2", Text("ANA")), Row("r3", Text("a.n.a")),
          Row("r4", Text("li"))},
         false,
         {"r0", "r1", "r2>0>0", "r3>0>0", "r4>1>1", "groups 2, duplicates 3, skipped 3"}},
        // null equals "", "" equals "--", null does not equal "--": r2
        // joins r0's group through r1 without being equal to r0.
        {"AChainIsLedByItsFirstRecord",
         {Row("r0", Text("--")), Row("r1", Text("")), Row("r2", g_null)},
         false,
         {"r0", "r1>0>0", "r2>1>0", "groups 1, duplicates 2, skipped 3"}},
        // Under the subject code "" equals no "", not even its own: r0
        // equals nothing before it and leads; the others find it, r3
        // through r1.
        {"ARecordUnequalToItselfStillLeads",
         {Row("r0", Text("x"), Text("")), Row("r1", Text("x"), Text("--")), Row("r2", Text("x"), g_null),
          Row("r3", Text("x"), Text(""))},
         false,
         {"r0", "r1>0>0", "r2>0>0", "r3>1>0", "groups 1, duplicates 3, skipped 3"}},
        // A compared field without a value equals nothing.
        {"NoValueNoDuplicate",
         {Row("r0", g_absent), Row("r1", g_absent), Row("r2", Text("Ana"))},
         false,
         {"r0", "r1", "r2", "groups 0, duplicates 0, skipped 3"}},
        // u#2 and u#3 are later cards with UID u (the reader gives them no
        // identity); x#2 names no identity; d is held twice, as a digest
        // in two files of a folder. Identity comes before content: u#3
        // equals r1 in content but joins u. r7 equals u#2 in content, and
        // so joins u's group.
        {"IdentityFirst",
         {Row("u", Text("Ana"), Text("s"), 1, "u"), Row("r1", Text("Li")), Row("u#2", Text("Pat")),
          Row("x#2", Text("Sam")), Row("d1", Text("Eve"), Text("s"), 2, "d"), Row("d2", Text("Bo"), Text("s"), 3, "d"),
          Row("u#3", Text("li")), Row("r7", Text("PAT"))},
         true,
         {"u", "r1", "u#2=0>0", "x#2", "d1", "d2=4>4", "u#3=0>0", "r7>2>0", "groups 2, duplicates 4, skipped 3"}},
        {"IdentityOff",
         {Row("u", Text("Ana"), Text("s"), 1, "u"), Row("u#2", Text("Pat")), Row("r2", Text("ana"))},
         false,
         {"u", "u#2", "r2>0>0", "groups 1, duplicates 1, skipped 3"}},
        {"Empty", {}, true, {"groups 0, duplicates 0, skipped 3"}},
    };
    return s_cases;
}

void PrintTo(const CDedupeCase& test, std::ostream* pOut) { *pOut << test.pszName; }

class DedupeSourceTest : public ::testing::TestWithParam<CDedupeCase> {
protected:
    const CSchema m_schema = ParseSchema(g_pszSchema, "schema");
};

TEST_P(DedupeSourceTest, GroupsAreChainsOfEarlierTwins)
{
    const CDedupeCase& test = GetParam();
    CRowsSource source(test.rows);
    EXPECT_EQ(Outcome(DedupeSource(m_schema, source, test.bByIdentity)), test.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DedupeSourceTest, ::testing::ValuesIn(DedupeCases()),
                         [](const ::testing::TestParamInfo<CDedupeCase>& info) { return info.param.pszName; });

// The leaders pairing gives: a record's twin is its first match among the
// same rows, when it comes before it; its leader the twin's leader, or the
// twin.
std::vector<long> LeadersByPairing(const CSchema& schema, const std::vector<CRow>& rows)
{
    CRowsSource a(rows), b(rows);
    const CPairing pairing = PairSources(schema, a, b);
    std::vector<long> leaders(rows.size(), -1);
    for (size_t i = 0; i < pairing.pairs.size(); ++i) {
        const CPair& pair = pairing.pairs[i];
        if (!pair.bPaired || pair.nA >= i)
            continue;
        leaders[i] = leaders[pair.nA] >= 0 ? leaders[pair.nA] : static_cast<long>(pair.nA);
    }
    return leaders;
}

TEST(DedupeRandom, AgreesWithPairingTheRowsAgainstThemselves)
{
    const CSchema schema = ParseSchema(g_pszSchema, "schema");
    const std::vector<CText> names = {g_absent, g_null, Text(""), Text("--"), Text("Ana"), Text("ANA"),
                                      Text("a-na"), Text("Li"), Text("li.")};
    const std::vector<CText> subjects = {g_null, Text(""), Text(" "), Text("s"), Text("S!")};
    std::mt19937 rng(20261222);
    for (int nRun = 0; nRun < 300; ++nRun) {
        std::vector<CRow> rows(1 + rng() % 40);
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].strId = "r" + std::to_string(i);
            rows[i].name = names[rng() % names.size()];
            rows[i].subject = subjects[rng() % subjects.size()];
            rows[i].nN = static_cast<int>(rng() % 2);
        }
        const std::vector<long> expected = LeadersByPairing(schema, rows);
        CRowsSource source(rows);
        const CDedupe dedupe = DedupeSource(schema, source);
        ASSERT_EQ(dedupe.records.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE("run " + std::to_string(nRun) + ", record " + std::to_string(i));
            EXPECT_EQ(dedupe.records[i].strId, rows[i].strId);
            ASSERT_EQ(dedupe.records[i].nLeader, expected[i]);
        }
    }
}

} // namespace
