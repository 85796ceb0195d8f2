// Long string values through the match index: the key is gathered in
// chunks of kept bytes, and must depend on the kept bytes alone, so that two
// values that compare equal find each other wherever the strip set and the
// case put the chunk boundaries.
#include <gtest/gtest.h>

#include <string>

#include "MatchIndexFixture.h"
#include "StoreFixture.h"

using namespace storetest;

namespace {

// nLength letters, no two neighbours alike, none in the strip set.
std::string Letters(size_t nLength, size_t nShift = 0)
{
    std::string str;
    for (size_t i = 0; i < nLength; ++i)
        str += static_cast<char>('a' + (i + nShift) % 26);
    return str;
}

// The same text with a stripped character after every nEvery bytes and the
// letters in upper case: equal under the matching rules.
std::string Noisy(const std::string& str, size_t nEvery)
{
    std::string strOut;
    for (size_t i = 0; i < str.size(); ++i) {
        if (i % nEvery == 0)
            strOut += "-. "[i % 3];
        strOut += static_cast<char>(str[i] - 'a' + 'A');
    }
    return strOut;
}

std::string Changed(std::string str, size_t nAt)
{
    str[nAt] = str[nAt] == 'z' ? 'y' : 'z';
    return str;
}

TEST(MatchLongValue, IndexFindsWhatTheScanFinds)
{
    const std::string strLong = Letters(700);
    const struct {
        const char* pszName;
        std::string strStored;
        std::string strGiven;
        bool bMatch;
    } cases[] = {
        {"the same long text", strLong, strLong, true},
        {"one chunk exactly", Letters(256), Noisy(Letters(256), 5), true},
        {"strip set and case move the chunk boundaries", strLong, Noisy(strLong, 7), true},
        {"stripped bytes only past the last chunk", Letters(512) + "--..", Letters(512), true},
        {"stripped bytes fill the first chunk", std::string(300, '-') + strLong, strLong, true},
        {"a difference in the third chunk", strLong, Changed(strLong, 600), false},
        {"a difference in the last byte of a chunk", strLong, Changed(strLong, 255), false},
        {"one kept byte more", Letters(256), Letters(257), false},
        {"chunks in another order", Letters(256) + Letters(256, 3), Letters(256, 3) + Letters(256), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<SField> fields = {{"Name", KFT_STRING, 100}, {"Age", KFT_INTEGER, 101}};
        CStoreDb db(fields);
        CStoreDb other(fields);
        // Decoys first: the same age, and texts that differ from the given
        // one within its first chunk and beyond it.
        CKTranRec* pDecoyEarly = db.Add("decoy-early");
        pDecoyEarly->SetField("Name", Changed(c.strGiven, 3).c_str());
        CKTranRec* pDecoyLate = db.Add("decoy-late");
        pDecoyLate->SetField("Name", (c.strGiven + "q").c_str());
        CKTranRec* pStored = db.Add("stored");
        pStored->SetField("Name", c.strStored.c_str());
        CKTranRec* pGiven = other.Add("given");
        pGiven->SetField("Name", c.strGiven.c_str());
        for (CKTranRec* pRecord : {pDecoyEarly, pDecoyLate, pStored, pGiven})
            pRecord->SetField("Age", 41);

        CKTranRec* pMatch = nullptr;
        EXPECT_EQ(db->GetMatchingRecord(pGiven, pMatch), c.bMatch ? KRC_OK : KRC_NODATA);
        if (c.bMatch) {
            EXPECT_EQ(pMatch, pStored);
        }
        ASSERT_TRUE(CKTranDBTestAccess::HasMatchIndex(db.Db()));
        matchindextest::ExpectSameAsScan(db.Db(), pGiven, c.pszName);
    }
}

} // namespace
