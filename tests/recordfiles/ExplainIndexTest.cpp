// The closest record of A and the diff of two stores, against plain
// reference implementations of their rules on random data whose values
// share keys without being equal (letter case, the strip set, code 711's
// empty texts, numbers written two ways, binary values), with keys common
// enough that their postings are cut at the cap; and the same answers on
// any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "recordfiles/Diff.h"
#include "recordfiles/RecordStore.h"
#include "recordfiles/Schema.h"
#include "recordfiles/Values.h"

namespace {

// The order of the fields is also that of g_pools and of every record's values, so a field added
// here needs a pool at the same place. Five fields are compared and note is not, which is the
// count the test with an empty A expects.
const char* const g_pszSchema = R"({
  "application_type": 1,
  "exclusion": true,
  "fields": [
    { "id": "name", "type": "string", "code": 100 },
    { "id": "subject", "type": "string", "code": 711 },
    { "id": "n", "type": "integer", "code": 101 },
    { "id": "born", "type": "date", "code": 102 },
    { "id": "photo", "type": "binary", "code": 103 },
    { "id": "note", "type": "string", "code": 104, "flags": ["no_compare"] }
  ]
})";

// Per field, the texts a value is drawn from; null for no value.
const std::vector<std::vector<const char*>> g_pools = {
    {"Ana", "ANA", "a-na", "Bo", "bo.", "", "--", "Lee:Wu", "LeeWu", "Émile", "émile", nullptr},
    {"", "x", "X", "--", "x.", nullptr},
    {"1", "01", "+1", "2", "x2", nullptr},
    {"2020-01-01", "2020-01-02", nullptr},
    {"Zm9v", "YmFy", nullptr},
    {"a", "b", "", nullptr},
};

// Draws one value per pool, in schema order. All randomness comes from the generator passed in, so
// a fixed seed gives the same records as long as the number and order of draws stay the same.
CLoadedRecord RandomRecord(std::mt19937& random, const std::string& strId, size_t nSkew)
{
    CLoadedRecord record;
    record.strId = strId;
    for (const std::vector<const char*>& pool : g_pools) {
        // Skewed towards the first texts, so that some keys are common.
        size_t n = std::uniform_int_distribution<size_t>(0, pool.size() - 1)(random);
        // With nSkew 4 the second draw is 0 to 4, and in four cases of five the index is cut to at
        // most 1: 0 stays 0, and 1 to 11 of the name pool all become 1. An nSkew of 0 leaves the
        // draw even.
        if (nSkew != 0 && std::uniform_int_distribution<size_t>(0, nSkew)(random) != 0)
            n = std::min(n, size_t(1));
        CLoadedValue value;
        // A null in the pool means no value at all, while "" is a value that is present and empty;
        // the two must stay apart, as only a present value has a key to look up.
        value.bPresent = pool[n] != nullptr;
        value.strRaw = pool[n] != nullptr ? pool[n] : "";
        record.values.push_back(value);
    }
    // About one record in four carries an X-A entry, and about half of those have an empty text,
    // to be told from a record with no entry.
    if (std::uniform_int_distribution<int>(0, 3)(random) == 0)
        record.others.push_back(CLoadedOther{"X-A", std::uniform_int_distribution<int>(0, 1)(random) ? "1" : ""});
    return record;
}

std::vector<CLoadedRecord> RandomRecords(std::mt19937& random, const char* pszPrefix, size_t nCount, size_t nSkew)
{
    std::vector<CLoadedRecord> records;
    for (size_t i = 0; i < nCount; ++i)
        records.push_back(RandomRecord(random, pszPrefix + std::to_string(i), nSkew));
    return records;
}

// Adds in the order of the vector, so that an index into the store and one into the vector name
// the same record; the comparisons below rely on it.
void Pack(const std::vector<CLoadedRecord>& records, CRecordStore& store)
{
    for (const CLoadedRecord& record : records)
        store.Add(record);
}

// The rule as documented, key strings and all: candidates are A's first
// record and the first g_nPostingCap records of A that share each compared
// key of b; the closest agrees on the most compared fields, the earliest on
// a tie.
CClosest ReferenceClosest(const CSchema& schema, const std::vector<CLoadedRecord>& recordsA, const CLoadedRecord& b)
{
    const std::vector<bool> compared = ComparedFields(schema);
    // The set is walked in ascending order, which is what lets the earliest record win a tie
    // further down. Record 0 is put in unconditionally, so recordsA must not be empty.
    std::set<size_t> candidates = {0};
    for (size_t nField = 0; nField < compared.size(); ++nField) {
        // A field without a value in b brings no candidates. If no compared field of b has one,
        // record 0 is the only candidate and is the closest with nothing agreeing.
        if (!compared[nField] || !b.values[nField].bPresent)
            continue;
        const std::string strKey = MatchingKey(schema.fields[nField], b.values[nField]);
        size_t nTaken = 0;
        // The cap holds for each field separately and takes the lowest indexes first. A record
        // that another field already brought in still uses up a place.
        for (size_t nA = 0; nA < recordsA.size() && nTaken < CExplainIndex::g_nPostingCap; ++nA) {
            const CLoadedValue& a = recordsA[nA].values[nField];
            if (a.bPresent && MatchingKey(schema.fields[nField], a) == strKey) {
                candidates.insert(nA);
                ++nTaken;
            }
        }
    }
    CClosest closest;
    closest.bFound = true;
    for (size_t nField = 0; nField < compared.size(); ++nField)
        closest.nCompared += compared[nField] ? 1 : 0;
    bool bFirst = true;
    for (size_t nA : candidates) {
        size_t nAgreeing = 0;
        for (size_t nField = 0; nField < compared.size(); ++nField) {
            if (!compared[nField])
                continue;
            const CFieldDef& field = schema.fields[nField];
            const CLoadedValue& a = recordsA[nA].values[nField];
            const CLoadedValue& value = b.values[nField];
            // Sharing a key only makes a record a candidate; whether the field agrees is decided
            // on the values themselves, and a value missing on either side never agrees.
            if (a.bPresent && value.bPresent &&
                MatchingValues(field, a, MatchingKey(field, a), value, MatchingKey(field, value)))
                ++nAgreeing;
        }
        // The strict comparison keeps the earlier record on a tie: if records 0, 7 and 12 agree on
        // 2, 3 and 3 fields, 7 is the closest. bFirst lets the first candidate in even when it
        // agrees on nothing.
        if (bFirst || nAgreeing > closest.nAgreeing) {
            closest.nA = nA;
            closest.nAgreeing = nAgreeing;
            bFirst = false;
        }
    }
    // Reasons are gathered for the chosen record only, in field order, as ExpectSameClosest
    // compares them place by place.
    for (size_t nField = 0; nField < compared.size(); ++nField) {
        if (!compared[nField])
            continue;
        const std::string strWhy =
            MismatchReason(schema.fields[nField], recordsA[closest.nA].values[nField], b.values[nField]);
        if (!strWhy.empty())
            closest.mismatches.push_back(CFieldMismatch{nField, strWhy});
    }
    return closest;
}

void ExpectSameClosest(const CClosest& expected, const CClosest& closest, const std::string& strWhere)
{
    EXPECT_EQ(closest.bFound, expected.bFound) << strWhere;
    EXPECT_EQ(closest.nA, expected.nA) << strWhere;
    EXPECT_EQ(closest.nAgreeing, expected.nAgreeing) << strWhere;
    EXPECT_EQ(closest.nCompared, expected.nCompared) << strWhere;
    // The sizes must be equal before the loop indexes both lists. A failed ASSERT leaves only this
    // helper; the calling test goes on with its next record.
    ASSERT_EQ(closest.mismatches.size(), expected.mismatches.size()) << strWhere;
    for (size_t i = 0; i < expected.mismatches.size(); ++i) {
        EXPECT_EQ(closest.mismatches[i].nField, expected.mismatches[i].nField) << strWhere;
        EXPECT_EQ(closest.mismatches[i].strWhy, expected.mismatches[i].strWhy) << strWhere;
    }
}

TEST(ExplainIndexTest, ClosestIsTheDocumentedRuleOnSharedKeysAndCutPostings)
{
    const CSchema schema = ParseSchema(g_pszSchema, "schema");
    for (unsigned nSeed : {1u, 2u}) {
        std::mt19937 random(nSeed);
        // Skewed A: common keys, whose postings reach the cap.
        const std::vector<CLoadedRecord> recordsA = RandomRecords(random, "a", 3000, nSeed == 1 ? 4 : 0);
        const std::vector<CLoadedRecord> recordsB = RandomRecords(random, "b", 400, 0);
        CRecordStore storeA(schema.fields.size());
        Pack(recordsA, storeA);
        // Two indexes over the same store, one built on a single thread and one on four, are each
        // held to the reference, not just to each other.
        const CExplainIndex one(schema, storeA, 1);
        const CExplainIndex many(schema, storeA, 4);
        CRecordStore storeB(schema.fields.size());
        Pack(recordsB, storeB);
        CRecordView b;
        std::set<size_t> agreeings;
        for (size_t nB = 0; nB < recordsB.size(); ++nB) {
            storeB.Get(nB, b);
            const CClosest expected = ReferenceClosest(schema, recordsA, recordsB[nB]);
            agreeings.insert(expected.nAgreeing);
            const std::string strWhere = "seed " + std::to_string(nSeed) + ", b" + std::to_string(nB);
            ExpectSameClosest(expected, one.Closest(b), strWhere);
            ExpectSameClosest(expected, many.Closest(b), strWhere + " on 4 threads");
        }
        // Not a vacuous comparison: queries land on every level of agreement.
        EXPECT_GE(agreeings.size(), 4u);
    }
}

TEST(ExplainIndexTest, AnEmptyAHasNoClosestRecord)
{
    const CSchema schema = ParseSchema(g_pszSchema, "schema");
    CRecordStore storeA(schema.fields.size());
    const CExplainIndex index(schema, storeA);
    std::mt19937 random(3);
    CRecordStore storeB(schema.fields.size());
    storeB.Add(RandomRecord(random, "b", 0));
    CRecordView b;
    storeB.Get(0, b);
    // Nothing is found, yet the number of compared fields is still given: name, subject, n, born
    // and photo.
    const CClosest closest = index.Closest(b);
    EXPECT_FALSE(closest.bFound);
    EXPECT_EQ(closest.nCompared, 5u);
}

// The diff's own reading of each pair against a plain one, and the same
// diff on any number of threads, over enough records for several blocks.
TEST(ExplainIndexTest, DiffRecordsIsThePlainComparisonOnEveryThreadCount)
{
    const CSchema schema = ParseSchema(g_pszSchema, "schema");
    std::mt19937 random(4);
    const std::vector<CLoadedRecord> recordsA = RandomRecords(random, "a", 30000, 4);
    const std::vector<CLoadedRecord> recordsB = RandomRecords(random, "b", 40000, 0);
    CRecordStore storeA(schema.fields.size()), storeB(schema.fields.size());
    Pack(recordsA, storeA);
    Pack(recordsB, storeB);
    std::vector<long> twins;
    std::vector<bool> byIdentity;
    for (size_t nB = 0; nB < recordsB.size(); ++nB) {
        // About one record of B in three is new, marked by -1 for its twin; the others get an
        // index into A. An identity flag is drawn for new ones too, to keep both lists as long as
        // B.
        const bool bNew = std::uniform_int_distribution<int>(0, 2)(random) == 0;
        // Twins drawn from part of A, so that some are claimed twice and
        // some records of A are gone.
        twins.push_back(bNew ? -1L : std::uniform_int_distribution<long>(0, 29999)(random));
        byIdentity.push_back(std::uniform_int_distribution<int>(0, 1)(random) == 0);
    }
    const CDiff one = DiffRecords(schema, storeA, storeB, twins, &byIdentity, true, 1);
    const CDiff many = DiffRecords(schema, storeA, storeB, twins, &byIdentity, true, 3);
    // Entries are read by B's index below, so a wrong count has to end the test here.
    ASSERT_EQ(one.EntryCount(), recordsB.size());
    ASSERT_EQ(many.EntryCount(), recordsB.size());
    CDiffEntry entry, other;
    std::vector<size_t> claims(recordsA.size(), 0);
    size_t nChecked = 0;
    for (size_t nB = 0; nB < recordsB.size(); ++nB) {
        one.GetEntry(nB, entry);
        many.GetEntry(nB, other);
        const std::string strWhere = "b" + std::to_string(nB);
        // The two diffs are compared with each other first; after that only the single-threaded
        // one is held to the plain reading, which then covers both.
        EXPECT_EQ(other.eKind, entry.eKind) << strWhere;
        EXPECT_EQ(other.nA, entry.nA) << strWhere;
        EXPECT_EQ(other.changed, entry.changed) << strWhere;
        EXPECT_EQ(other.others, entry.others) << strWhere;
        EXPECT_EQ(other.bByIdentity, entry.bByIdentity) << strWhere;
        // Both must have a closest record or both lack one before either is dereferenced below.
        ASSERT_EQ(other.closest.has_value(), entry.closest.has_value()) << strWhere;
        if (twins[nB] < 0) {
            EXPECT_EQ(entry.eKind, EDiffKind::eNew) << strWhere;
            ASSERT_TRUE(entry.closest) << strWhere;
            ExpectSameClosest(*entry.closest, *other.closest, strWhere);
            // The reference search is slow: a sample of the new records.
            if (nB % 97 == 0) {
                ExpectSameClosest(ReferenceClosest(schema, recordsA, recordsB[nB]), *entry.closest, strWhere);
                ++nChecked;
            }
            continue;
        }
        ++claims[static_cast<size_t>(twins[nB])];
        const CLoadedRecord& a = recordsA[static_cast<size_t>(twins[nB])];
        std::vector<size_t> changed;
        // This goes over every field of the schema, note included, unlike the search for the
        // closest record, which skips fields that are not compared.
        for (size_t nField = 0; nField < schema.fields.size(); ++nField)
            if (!SameValues(schema.fields[nField], a.values[nField], recordsB[nB].values[nField]))
                changed.push_back(nField);
        // RandomRecord gives at most one other entry, so the first is enough. A missing entry
        // reads as "", so a record with an empty X-A and one without any are expected to show no
        // difference.
        const std::string strA = a.others.empty() ? "" : a.others[0].strText;
        const std::string strB = recordsB[nB].others.empty() ? "" : recordsB[nB].others[0].strText;
        const std::vector<std::string> others =
            strA != strB ? std::vector<std::string>{"X-A"} : std::vector<std::string>();
        EXPECT_EQ(entry.changed, changed) << strWhere;
        EXPECT_EQ(entry.others, others) << strWhere;
        // A difference in either list alone makes the pair changed.
        EXPECT_EQ(entry.eKind, changed.empty() && others.empty() ? EDiffKind::eSame : EDiffKind::eChanged) << strWhere;
        EXPECT_EQ(entry.bByIdentity, byIdentity[nB]) << strWhere;
        EXPECT_FALSE(entry.closest) << strWhere;
    }
    // Of 40000 records 413 are multiples of 97, and about a third of them are new, so the sample
    // should be well above this bound; it guards against a sample that checks next to nothing.
    EXPECT_GT(nChecked, 20u);
    std::vector<size_t> gone;
    size_t nClaimedTwice = 0;
    for (size_t nA = 0; nA < claims.size(); ++nA) {
        // Claims of 0, 1 and 3 make the first record gone, leave the second alone and count the
        // third once, however many claimants it has. The indexes in gone come out ascending, and
        // the diff must list them in that order.
        if (claims[nA] == 0)
            gone.push_back(nA);
        nClaimedTwice += claims[nA] > 1 ? 1 : 0;
    }
    EXPECT_EQ(one.gone, gone);
    EXPECT_EQ(many.gone, gone);
    ASSERT_EQ(one.claimedTwice.size(), nClaimedTwice);
    ASSERT_EQ(many.claimedTwice.size(), nClaimedTwice);
    for (size_t i = 0; i < nClaimedTwice; ++i) {
        EXPECT_EQ(many.claimedTwice[i].nA, one.claimedTwice[i].nA);
        EXPECT_EQ(many.claimedTwice[i].claimants, one.claimedTwice[i].claimants);
        // All claimants have to be listed, not just the first two: a record of A drawn three times
        // needs three.
        EXPECT_EQ(one.claimedTwice[i].claimants.size(), claims[one.claimedTwice[i].nA]);
    }
    EXPECT_EQ(many.Counts(), one.Counts());
    EXPECT_TRUE(one.AnyDifference());
}

} // namespace
