// How many candidates a match verifies in vain. Values that share a key
// without being equal (null, "" and strings of stripped characters only;
// "" under the subject code) must not make a query compare the records
// that hold them one by one: each query below stands against hundreds of
// records that share its key, and must verify none that is not its answer,
// while answering as the scan.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FakeRecurring.h"
#include "MatchIndexFixture.h"
#include "StoreFixture.h"

using namespace matchindextest;
using namespace storetest;

namespace {

constexpr int kStored = 300;
const char* const kNull = nullptr;

// The value of each field as text (a number or date for those fields).
using CTexts = std::vector<const char*>;

std::string Letters(size_t nLength, size_t nShift)
{
    std::string str;
    for (size_t i = 0; i < nLength; ++i)
        str += static_cast<char>('a' + (i + nShift) % 26);
    return str;
}

// A text of 700 letters, and the same with a stripped character after
// every fifth letter and the letters in upper case.
const std::string& LongText(int n)
{
    static std::vector<std::string> s_texts = [] {
        std::vector<std::string> texts;
        for (int i = 0; i < kStored; ++i)
            texts.push_back(Letters(600, 0) + Letters(100, static_cast<size_t>(i)) + std::to_string(i));
        return texts;
    }();
    return s_texts[static_cast<size_t>(n)];
}

std::string Noisy(const std::string& str)
{
    std::string strOut;
    for (size_t i = 0; i < str.size(); ++i) {
        if (i % 5 == 0)
            strOut += "-. "[i % 3];
        strOut += static_cast<char>(str[i] >= 'a' && str[i] <= 'z' ? str[i] - 'a' + 'A' : str[i]);
    }
    return strOut;
}

// The pattern of (null, "", stripped) by number 0..26, three fields.
CTexts Pattern(int n)
{
    static const char* const s_apsz[] = {nullptr, "", "- -"};
    return {s_apsz[n % 3], s_apsz[n / 3 % 3], s_apsz[n / 9]};
}

// Whether a record of pattern n can equal the given (null, stripped, ""),
// the last field under the subject code.
bool PatternEqualsGiven(int n)
{
    return n % 3 != 2 && n / 3 % 3 != 0 && n / 9 != 1;
}

// ("", stripped, null): one pattern that equals the given one.
constexpr int kEqualPattern = 1 + 3 * 2 + 9 * 0;

// The patterns that cannot, in turn; the last record has kEqualPattern.
CTexts UnequalPatternsThenEqual(int i)
{
    static const std::vector<int> s_unequal = [] {
        std::vector<int> patterns;
        for (int n = 0; n < 27; ++n)
            if (!PatternEqualsGiven(n))
                patterns.push_back(n);
        return patterns;
    }();
    return Pattern(i == kStored - 1 ? kEqualPattern : s_unequal[static_cast<size_t>(i) % s_unequal.size()]);
}

struct SCase {
    const char* pszName;
    std::vector<SField> fields;
    unsigned long dwAppType;
    CTexts (*pfnStored)(int);   // the texts of stored record i
    CTexts given;
    int nExpected;              // the stored record that matches; -1 none
    std::uint64_t qwKeyMask;
    std::uint64_t nMisses;      // keyed candidates verified in vain
};

void Write(CKTranRec& record, const std::vector<SField>& fields, const CTexts& texts)
{
    for (size_t i = 0; i < fields.size() && i < texts.size(); ++i) {
        const char* pszId = fields[i].pszId;
        if (fields[i].eType == KFT_STRING) {
            ASSERT_EQ(record.SetField(pszId, texts[i]), KRC_OK);
        } else if (fields[i].eType == KFT_FLOAT) {
            ASSERT_EQ(record.SetField(pszId, std::stod(texts[i])), KRC_OK);
        } else {
            ASSERT_EQ(record.SetField(pszId, COleDateTime(std::stod(texts[i])), fields[i].eType), KRC_OK);
        }
    }
}

const std::vector<SField> kSubject = {{"Subject", KFT_STRING, 711}};
const std::vector<SField> kName = {{"Name", KFT_STRING, 100}};
const std::vector<SField> kThree = {
    {"Name", KFT_STRING, 100}, {"Title", KFT_STRING, 101}, {"Subject", KFT_STRING, 711}};
const std::vector<SField> kCalendar = {{"Subject", KFT_STRING, 711}, {"Start", KFT_DATETIME, 300}};
const std::vector<SField> kAmount = {{"Amount", KFT_FLOAT, 100}, {"Name", KFT_STRING, 101}};
const std::uint64_t kFull = ~std::uint64_t(0);
constexpr int kLast = kStored - 1;

TEST(MatchIndexBound, QueriesAmongValuesThatShareTheirKeyVerifyNoCandidateInVain)
{
    static const std::string s_strGivenLong = Noisy(LongText(250));
    const SCase cases[] = {
        {"\"\" against subjects that are all \"\"", kSubject, 1, [](int) { return CTexts{""}; }, {""}, -1, kFull, 0},
        {"\"\" finds the one null subject after them", kSubject, 1,
         [](int i) { return CTexts{i == kLast ? kNull : ""}; }, {""}, kLast, kFull, 0},
        {"\"\" finds the one stripped subject after them", kSubject, 1,
         [](int i) { return CTexts{i == kLast ? "--" : ""}; }, {""}, kLast, kFull, 0},
        {"a null subject finds the first \"\"", kSubject, 1, [](int) { return CTexts{""}; }, {kNull}, 0, kFull, 0},
        {"a calendar of events without subjects", kCalendar, 20,
         [](int i) { return CTexts{"", i % 2 == 0 ? "45000.5" : "45001.25"}; }, {"", "45000.5"}, -1, kFull, 0},
        {"a null string against \"--\"", kName, 1, [](int) { return CTexts{"--"}; }, {kNull}, -1, kFull, 0},
        {"a null string finds the one \"\" after \"--\"", kName, 1,
         [](int i) { return CTexts{i == kLast ? "" : "--"}; }, {kNull}, kLast, kFull, 0},
        {"\"--\" against null strings", kName, 1, [](int) { return CTexts{kNull}; }, {"--"}, -1, kFull, 0},
        {"\"--\" finds the one \" \" after null strings", kName, 1,
         [](int i) { return CTexts{i == kLast ? " " : kNull}; }, {"--"}, kLast, kFull, 0},
        {"three fields of the empty family: every pattern but the given one's", kThree, 1,
         UnequalPatternsThenEqual, {kNull, "--", ""}, kLast, kFull, 0},
        {"long texts that share their first 600 letters", kName, 1,
         [](int i) { return CTexts{LongText(i).c_str()}; }, {s_strGivenLong.c_str()}, 250, kFull, 0},
        {"NaN against NaN", kAmount, 1, [](int) { return CTexts{"nan", ""}; }, {"nan", ""}, -1, kFull, 0},
        {"a number finds the one equal after NaN", kAmount, 1,
         [](int i) { return CTexts{i == kLast ? "1.5" : "nan", ""}; }, {"1.5", ""}, kLast, kFull, 0},
        // The counter at work: with every key narrowed to one, each record
        // before the answer is verified in vain.
        {"one key shared by every record", kName, 1, [](int i) { return CTexts{LongText(i).c_str()}; },
         {s_strGivenLong.c_str()}, 250, 0, 250},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CStoreDb db(c.fields, c.dwAppType);
        CStoreDb other(db, c.dwAppType, 0);
        CKTranDBTestAccess::NarrowMatchKeys(db.Db(), c.qwKeyMask);
        std::vector<CKTranRec*> stored;
        for (int i = 0; i < kStored; ++i) {
            stored.push_back(db.Add(("r" + std::to_string(i)).c_str()));
            Write(*stored.back(), c.fields, c.pfnStored(i));
        }
        CKTranRec* pGiven = other.Add("given");
        Write(*pGiven, c.fields, c.given);

        const std::uint64_t nMissesBefore = CKTranDBTestAccess::MatchMisses(db.Db());
        const SObserved indexed = Observe(db.Db(), pGiven, true);
        EXPECT_EQ(CKTranDBTestAccess::MatchMisses(db.Db()) - nMissesBefore, c.nMisses);
        ASSERT_TRUE(CKTranDBTestAccess::HasMatchIndex(db.Db()));
        EXPECT_EQ(indexed, Observe(db.Db(), pGiven, false));
        EXPECT_EQ(indexed.rc, c.nExpected >= 0 ? KRC_OK : KRC_NODATA);
        if (c.nExpected >= 0) {
            EXPECT_EQ(IdOf(indexed.pMatch), IdOf(stored[static_cast<size_t>(c.nExpected)]));
        }
    }
}

// A recurring record among them is still read, in its place, as the scan
// reads it; the plain records around it are not.
TEST(MatchIndexBound, LoudRecordsAreComparedInTheirPlace)
{
    CStoreDb db(kSubject);
    CStoreDb other(db, 1, 0);
    std::vector<CKTranRec*> stored;
    for (int i = 0; i < kStored; ++i) {
        stored.push_back(db.Add(("r" + std::to_string(i)).c_str()));
        stored.back()->SetField("Subject", "");
    }
    CJournalRecurring::SAnswers answers{};
    answers.pszText = "";   // "" against "": never equal under the subject code
    answers.bAnswer = true;
    answers.rc = KRC_OK;
    stored[150]->SetRecurRecStatus(1);
    stored[150]->SetRecurringObject(new CJournalRecurring("object", answers));
    CKTranRec* pGiven = other.Add("given");
    pGiven->SetField("Subject", "");

    const SObserved indexed = Observe(db.Db(), pGiven, true);
    EXPECT_EQ(indexed, Observe(db.Db(), pGiven, false));
    EXPECT_EQ(indexed.rc, KRC_NODATA);
    EXPECT_EQ(indexed.journal.size(), 1u);
    EXPECT_EQ(CKTranDBTestAccess::MatchMisses(db.Db()), 0u);

    // Now it answers with a stripped subject, which "" equals.
    stored[150]->SetRecurringObject(nullptr);
    answers.pszText = "-";
    stored[150]->SetRecurringObject(new CJournalRecurring("object", answers));
    const SObserved found = Observe(db.Db(), pGiven, true);
    EXPECT_EQ(found, Observe(db.Db(), pGiven, false));
    EXPECT_EQ(found.pMatch, stored[150]);
    EXPECT_EQ(CKTranDBTestAccess::MatchMisses(db.Db()), 0u);
}

// Values of the empty family rewritten, deleted and added between queries:
// the groups follow, and a group whose last record leaves is no longer
// proposed.
TEST(MatchIndexBound, GroupsFollowRewrites)
{
    CStoreDb db(kName);
    CStoreDb other(db, 1, 0);
    std::vector<CKTranRec*> stored;
    for (int i = 0; i < kStored; ++i) {
        stored.push_back(db.Add(("r" + std::to_string(i)).c_str()));
        stored.back()->SetField("Name", "--");
    }
    CKTranRec* pGiven = other.Add("given");
    pGiven->SetField("Name", kNull);
    const struct {
        const char* pszName;
        int nRecord;
        const char* pszValue;
        int nExpected;
    } steps[] = {
        {"all \"--\"", -1, nullptr, -1},
        {"one record made \"\"", 200, "", 200},
        {"an earlier one made null", 100, nullptr, 100},
        {"that one back to \"--\"", 100, "--", 200},
        {"the \"\" one made \" \"", 200, " ", -1},
        {"the first made \"\"", 0, "", 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.pszName);
        if (step.nRecord >= 0)
            stored[static_cast<size_t>(step.nRecord)]->SetField("Name", step.pszValue);
        const SObserved indexed = Observe(db.Db(), pGiven, true);
        EXPECT_EQ(indexed, Observe(db.Db(), pGiven, false));
        EXPECT_EQ(indexed.pMatch, step.nExpected >= 0 ? stored[static_cast<size_t>(step.nExpected)] : UntouchedMatch());
    }
    EXPECT_EQ(CKTranDBTestAccess::MatchMisses(db.Db()), 0u);
    // Stripped characters only and "" are left: two groups, however often
    // the records moved between them.
    EXPECT_EQ(CKTranDBTestAccess::MatchGroups(db.Db()), 2u);
}

}  // namespace
