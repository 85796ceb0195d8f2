// The last-error store keeps one code per thread.
#include <gtest/gtest.h>

#include <thread>

#include "kvUtil.h"

namespace {

// Checks that a code set on a thread reads back there, and that a second thread starts at 0 and
// leaves the first thread's code as it was.
TEST(KvUtilLastError, StoresAndReadsBack)
{
    EXPECT_EQ(SetLastKestError(KERR_DB_NOT_OPEN), KRC_OK);
    EXPECT_EQ(GetLastKestError(), KERR_DB_NOT_OPEN);
    SetLastKestError(0);
    EXPECT_EQ(GetLastKestError(), 0u);
}

TEST(KvUtilLastError, EachThreadHasItsOwnCode)
{
    SetLastKestError(KERR_LOW_MEMORY);
    // Starts at 1, so the 0 expected below has to come from the new thread's own read.
    unsigned nSeenAtStart = 1;
    unsigned nSeenAfterSet = 0;
    std::thread t([&] {
        nSeenAtStart = GetLastKestError();
        SetLastKestError(KERR_UNKNOWN);
        nSeenAfterSet = GetLastKestError();
    });
    t.join();
    EXPECT_EQ(nSeenAtStart, 0u);
    EXPECT_EQ(nSeenAfterSet, KERR_UNKNOWN);
    EXPECT_EQ(GetLastKestError(), KERR_LOW_MEMORY);
}

}  // namespace
