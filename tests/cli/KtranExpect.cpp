/*
 * Checks a finished run with EXPECT_ macros, which record a mismatch and carry on, so one run can
 * report wrong stdout, stderr and status together and the later cases still run.
 */
#include "KtranExpect.h"

#include <gtest/gtest.h>

void ExpectEachRunAsWritten(const std::vector<CRunCase>& cases)
{
    for (const CRunCase& test : cases) {
        // Adds the case's name to its failures, since all cases fail on the same lines.
        SCOPED_TRACE(test.pszName);
        const CRunResult result = RunKtran(test.args);
        EXPECT_EQ(result.strOut, test.strOut);
        EXPECT_EQ(result.strErr, test.strErr);
        EXPECT_EQ(result.nStatus, 0);
    }
}

void ExpectRefusal(const CRunResult& result, const std::string& strError)
{
    EXPECT_EQ(result.strErr, "ktran: " + strError + "\n");
    EXPECT_EQ(result.strOut, "");
    EXPECT_EQ(result.nStatus, 2);
}

CRunResult WalkScratchFile(const std::string& strFile, const std::string& strData,
                           const std::vector<std::string>& extraArgs)
{
    CScratchDir dir;
    dir.Write(strFile, strData);
    std::vector<std::string> args = {"walk", strFile};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    return RunKtran(args, dir.Path());
}
