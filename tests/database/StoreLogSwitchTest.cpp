// The log switch belongs to the engine: the record store never turns it off,
// not even for a moment, since another thread's messages would vanish.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "StoreFixture.h"
#include "kvUtil.h"

using namespace storetest;

namespace {

thread_local bool tl_bCounting = false;
std::atomic<long> g_nCountedMessages{0};

void CountingHook(int, const char*, ...)
{
    if (tl_bCounting)
        ++g_nCountedMessages;
}

TEST(StoreLogSwitch, AddingRecordsNeverSilencesAnotherThread)
{
    const int bOldEnable = g_bEnableLog;
    void (*pfnOld)(int, const char*, ...) = g_pfnLog;
    g_pfnLog = CountingHook;
    g_bEnableLog = 1;
    g_nCountedMessages = 0;

    CStoreDb db({{"Name", KFT_STRING, 100}});
    CKTranDB* pClosed = nullptr;
    ASSERT_EQ(AllocCKTranDB(pClosed, 1, 0), KRC_OK);
    std::atomic<bool> bDone{false};
    long nRefusals = 0;
    // Every refusal of the closed database logs one message on that thread.
    std::thread other([&] {
        tl_bCounting = true;
        CKTranRec* pOut = nullptr;
        while (!bDone) {
            pClosed->MoveFirst(pOut);
            ++nRefusals;
        }
    });
    for (int i = 0; i < 100000; ++i) {
        CKTranRec* pRecord = nullptr;
        EXPECT_EQ(db->AddNew(pRecord), KRC_OK);
        EXPECT_EQ(db->DeleteCurrentRecord(), KRC_EOF);
    }
    bDone = true;
    other.join();

    g_pfnLog = pfnOld;
    g_bEnableLog = bOldEnable;
    EXPECT_GT(nRefusals, 0);
    EXPECT_EQ(g_nCountedMessages.load(), nRefusals);
    FreeCKTranDB(pClosed);
}

}  // namespace
