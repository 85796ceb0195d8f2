// Progress lines appear on a terminal only: piped or redirected stderr gets
// the summary alone.
#include <gtest/gtest.h>

#include <string>

#include "KtranRun.h"

namespace {

// A B file large enough for progress lines (one per 10000 records) against a
// small A, so that the pairing stays quick.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir.Write("S.json", ReadFile(FixturesDir() + "/quoting/schema.json"));
        m_dir.Write("a.csv", "_id,title\na1,r7\n");
        std::string strBig = "_id,title\n";
        for (int i = 0; i < 20000; ++i)
            strBig += "b" + std::to_string(i) + ",r" + std::to_string(i) + "\n";
        m_dir.Write("big.csv", strBig);
    }

    CRunResult Pair(bool bStderrTerminal)
    {
        return RunKtran({"pair", "--schema", "S.json", "a.csv", "big.csv"}, m_dir.Path(), bStderrTerminal);
    }

    CScratchDir m_dir;
};

const char* const g_pszSummary = "ktran: A: 1 record, B: 20000 records, paired: 1, unpaired: 19999, claimed twice: 0";

TEST_F(ProgressTest, NoneWhenStderrIsNotATerminal)
{
    const CRunResult result = Pair(false);
    EXPECT_EQ(result.strErr, std::string(g_pszSummary) + "\n");
    EXPECT_EQ(result.nStatus, 0);
}

TEST_F(ProgressTest, CountsAndClearsOnATerminal)
{
    const CRunResult result = Pair(true);
    ASSERT_EQ(result.nStatus, 0);
    const std::string& strErr = result.strErr;
    // B is paired as it is read, so its total is not known.
    EXPECT_NE(strErr.find("\rpairing big.csv: 10000 records"), std::string::npos) << strErr;
    EXPECT_NE(strErr.find("\rpairing big.csv: 20000 records"), std::string::npos) << strErr;
    EXPECT_EQ(strErr.find("loading big.csv"), std::string::npos) << strErr;
    // The line is wiped before the summary, which the terminal ends with CR LF.
    const std::string strWiped = "\r" + std::string(std::string("pairing big.csv: 20000 records").size(), ' ') + "\r";
    EXPECT_NE(strErr.find(strWiped + g_pszSummary + "\r\n"), std::string::npos) << strErr;
    // Progress goes to stderr only.
    EXPECT_EQ(result.strOut, Pair(false).strOut);
}

} // namespace
