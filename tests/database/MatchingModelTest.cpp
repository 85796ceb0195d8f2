// GetMatchingRecord against a plain reading of the matching rules, on
// random databases whose strings differ only in letter case and in
// characters that do not count.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "StoreFixture.h"
#include "kvUtil.h"

using namespace storetest;

namespace {

// Text() draws an index with Below(27), so that bound must stay equal to the number of characters
// here.
const std::string kIgnored = " .,;-()'\r\n\t~!@#$%^&*_+=<>?/";

struct SValue {
    bool bHas = false;    // the field holds a value at all
    bool bNull = false;   // a string value without text
    std::string strText;
    int nNumber = 0;
};

struct SModelField {
    std::string strId;
    KFIELDTYPE eType;
    unsigned long dwFlags;
};

// Only A to Z fold, whatever the locale; any other byte passes through unchanged.
std::string Folded(const std::string& str)
{
    std::string strOut;
    for (char c : str)
        strOut += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return strOut;
}

std::string Stripped(const std::string& str)
{
    std::string strOut;
    for (char c : str)
        if (kIgnored.find(c) == std::string::npos)
            strOut += c;
    return strOut;
}

// The steps go from exact to lenient, and their order matters: a null is settled before any text
// is read, and two empty texts before stripping. bStrictEmpty affects only texts that are both
// empty as given.
bool ModelStringsEqual(const SValue& a, const SValue& b, bool bStrictEmpty)
{
    if (a.bNull || b.bNull) {
        const SValue& other = a.bNull ? b : a;
        // The other text is tested unstripped: null equals "" even under the strict code, but null
        // against "-" is different.
        return other.bNull || other.strText.empty();
    }
    if (Folded(a.strText) == Folded(b.strText))
        return !(bStrictEmpty && a.strText.empty());
    // Under the strict code "-" against "" still gets here and matches, since both strip to
    // nothing, while "" against "" was refused above.
    return Folded(Stripped(a.strText)) == Folded(Stripped(b.strText));
}

// The fields that take part, read from the schema and the switches.
std::vector<bool> ModelCompared(const std::vector<SModelField>& fields, unsigned long dwAppType, int bExclusion)
{
    std::set<unsigned> excluded;
    if (bExclusion) {
        excluded = {2, 3, 5, 6, 7, 204};
        // Exclusion goes by code, not by field: one flagged field of code 100 also drops an
        // unflagged field of code 100. Code 711 cannot be switched off by the flag.
        for (const SModelField& f : fields)
            if ((f.dwFlags & KFF_NO_COMPARE) != 0 && (f.dwFlags & 0xFFFF) != 711)
                excluded.insert(f.dwFlags & 0xFFFF);
    }
    std::vector<bool> compared;
    for (const SModelField& f : fields) {
        const unsigned nCode = f.dwFlags & 0xFFFF;
        // Application type 20 narrows the comparison to code 711, so a schema without that code
        // compares nothing.
        compared.push_back(excluded.count(nCode) == 0 && (dwAppType != 20 || nCode == 711));
    }
    return compared;
}

bool ModelRecordsEqual(const std::vector<SModelField>& fields, const std::vector<bool>& compared,
                       const std::vector<SValue>& a, const std::vector<SValue>& b)
{
    int nCompared = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!compared[i])
            continue;
        // A missing value equals nothing, not even another missing value, so a record lacking a
        // compared field does not match itself.
        if (!a[i].bHas || !b[i].bHas)
            return false;
        // Both values are present by now, which is enough for binary fields; other non-string
        // fields compare their numbers.
        const bool bEqual = fields[i].eType == KFT_STRING
                                ? ModelStringsEqual(a[i], b[i], (fields[i].dwFlags & 0xFFFF) == 711)
                                : fields[i].eType == KFT_BINARY || a[i].nNumber == b[i].nNumber;
        if (!bEqual)
            return false;
        ++nCompared;
    }
    // With no field compared the loop refuses nothing, so without this count any two records would
    // be equal.
    return nCompared > 0;
}

// One generator feeds the whole run of a seed, so adding or removing a draw changes the data that
// follows it.
class CRandomData {
public:
    explicit CRandomData(unsigned nSeed) : m_rng(nSeed) {}

    // Gives 0 to n - 1; n must not be zero, as it is the divisor.
    unsigned Below(unsigned n) { return static_cast<unsigned>(m_rng() % n); }

    std::vector<SModelField> Schema()
    {
        // 711 is listed twice to come up more often, and 5 and 204 belong to the codes
        // ModelCompared excludes outright. With seven codes for at most four fields, repeated
        // codes occur too.
        static const unsigned anCodes[] = {100, 101, 711, 711, 5, 204, 300};
        static const KFIELDTYPE aeTypes[] = {KFT_STRING, KFT_STRING, KFT_STRING, KFT_INTEGER, KFT_BINARY};
        std::vector<SModelField> fields;
        const unsigned nFields = 1 + Below(4);
        for (unsigned i = 0; i < nFields; ++i) {
            unsigned long dwFlags = anCodes[Below(7)];
            if (Below(3) == 0)
                dwFlags |= KFF_NO_COMPARE;
            fields.push_back({"F" + std::to_string(i), aeTypes[Below(5)], dwFlags});
        }
        return fields;
    }

    // A short word, its letters in random case, with characters that do not
    // count scattered through it.
    std::string Text()
    {
        static const char* const apszWords[] = {"", "ab", "abc", "xy"};
        std::string str = apszWords[Below(4)];
        // Case is changed before the insertions below, because the arithmetic holds only for
        // lower-case letters.
        for (char& c : str)
            if (Below(2) == 0)
                c = static_cast<char>(c - 'a' + 'A');
        // Inserts up to two characters. The + 1 allows the end as a position and keeps the bound
        // above zero for the empty word, which can thus become text that strips to nothing.
        for (unsigned n = Below(3); n > 0; --n)
            str.insert(Below(static_cast<unsigned>(str.size()) + 1), 1, kIgnored[Below(27)]);
        return str;
    }

    // Text and number are filled in for any field type; Store and the model pick the one that
    // applies. Numbers are just 0 or 1, so that equal values are frequent.
    std::vector<SValue> Values(const std::vector<SModelField>& fields)
    {
        std::vector<SValue> values(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            SValue& v = values[i];
            v.bHas = Below(8) != 0;
            v.bNull = fields[i].eType == KFT_STRING && Below(10) == 0;
            v.strText = Text();
            v.nNumber = static_cast<int>(Below(2));
        }
        return values;
    }

private:
    std::mt19937 m_rng;
};

// A field without a value is left unset, which differs from storing a null string. A failed
// ASSERT_EQ leaves only this function, not the calling test.
void Store(CKTranRec* pRecord, const std::vector<SModelField>& fields, const std::vector<SValue>& values)
{
    // One block serves every binary field, since the model never looks at binary contents.
    static const unsigned char abBlock[] = {1, 0, 0, 0, 'b'};
    for (size_t i = 0; i < fields.size(); ++i) {
        const SValue& v = values[i];
        if (!v.bHas)
            continue;
        const char* pszId = fields[i].strId.c_str();
        KRETURNCODE rc = KRC_OK;
        if (fields[i].eType == KFT_STRING)
            rc = pRecord->SetField(pszId, v.bNull ? nullptr : v.strText.c_str());
        else if (fields[i].eType == KFT_BINARY)
            rc = pRecord->SetField(pszId, abBlock);
        else
            rc = pRecord->SetField(pszId, v.nNumber);
        ASSERT_EQ(rc, KRC_OK) << pszId;
    }
}

class MatchingModelTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(MatchingModelTest, RandomDatabasesMatchAsTheRulesRead)
{
    CRandomData random(GetParam());
    LogCapture log(false);
    int nFound = 0;
    for (int nRound = 0; nRound < 300; ++nRound) {
        const std::vector<SModelField> fields = random.Schema();
        const unsigned long dwAppType = random.Below(2) == 0 ? 1 : 20;
        const int bExclusion = static_cast<int>(random.Below(2));
        std::vector<SField> schema;
        for (const SModelField& f : fields)
            schema.push_back({f.strId.c_str(), f.eType, f.dwFlags});

        CStoreDb db(schema, dwAppType, bExclusion);
        CStoreDb other(db, 1, 0);
        const unsigned nRecords = random.Below(7);
        std::vector<std::vector<SValue>> records;
        std::vector<CKTranRec*> pointers;
        for (unsigned i = 0; i < nRecords; ++i) {
            records.push_back(random.Values(fields));
            pointers.push_back(db.Add(("r" + std::to_string(i)).c_str()));
            Store(pointers.back(), fields, records.back());
        }
        // The given record comes from the other database, or is one of
        // this database's own.
        std::vector<SValue> given;
        CKTranRec* pGiven = nullptr;
        // The count is tested first because Below(0) would divide by zero.
        if (nRecords > 0 && random.Below(3) == 0) {
            const unsigned nOwn = random.Below(nRecords);
            // An own record need not be its own answer: an earlier equal record comes first, and a
            // missing compared field leaves it without a match.
            given = records[nOwn];
            pGiven = pointers[nOwn];
        } else {
            given = random.Values(fields);
            pGiven = other.Add("g");
            Store(pGiven, fields, given);
        }

        // The switches are those of the searched database, not the 1 and 0 that the other one was
        // built with.
        const std::vector<bool> compared = ModelCompared(fields, dwAppType, bExclusion);
        // The lowest index wins, as records are added in index order; -1 stands for no match.
        int nExpected = -1;
        for (unsigned i = 0; i < nRecords && nExpected < 0; ++i)
            if (ModelRecordsEqual(fields, compared, given, records[i]))
                nExpected = static_cast<int>(i);

        SCOPED_TRACE(::testing::Message() << "seed " << GetParam() << " round " << nRound);
        CKTranRec* pMatch = nullptr;
        const KRETURNCODE rc = db->GetMatchingRecord(pGiven, pMatch);
        ASSERT_EQ(rc, nExpected >= 0 ? KRC_OK : KRC_NODATA);
        if (nExpected >= 0) {
            // Compares pointers, so returning a later record with equal values fails as well.
            ASSERT_EQ(pMatch, pointers[nExpected]);
            ++nFound;
        }
    }
    // The data is meant to make both outcomes common.
    EXPECT_GT(nFound, 30);
    // Bounds for the 300 rounds of one seed: a change to the generator that makes nearly every
    // round end alike fails here instead of quietly emptying the test of meaning.
    EXPECT_LT(nFound, 270);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MatchingModelTest, ::testing::Values(3u, 17u, 256u, 4242u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique; seed 17 gives "Seed17".
                             return "Seed" + std::to_string(info.param);
                         });

}  // namespace
