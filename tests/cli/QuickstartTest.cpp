// The example program pairs its two address books as its comments promise.
#include <gtest/gtest.h>

#include "KtranRun.h"

namespace {

TEST(Quickstart, PairsOnNamesDespiteCaseAndPunctuation)
{
    const CRunResult result = RunProgram(KTRAN_QUICKSTART_EXE, {}, ExamplesDir());
    EXPECT_EQ(result.strOut, "b1\ta2\nb2\t-\nb3\ta1\n");
    EXPECT_EQ(result.strErr, "");
    EXPECT_EQ(result.nStatus, 0);
}

} // namespace
