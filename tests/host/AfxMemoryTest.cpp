// The allocator's fault control: which allocations and releases fail, with
// which exception, and what the hit count reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "FaultGuard.h"
#include "afxfault.h"
#include "afxmem.h"

namespace {

// One letter per attempt: 'o' success, 'M' CMemoryException, 'X' a plain
// CException.
char TryAllocate()
{
    try {
        void* p = AfxAllocMemory(16);
        AfxFreeMemory(p);
        return 'o';
    } catch (CMemoryException* e) {
        // The CMemoryException handler has to stand before the CException one, or the base class
        // handler would take memory failures too and they would read as 'X'. Exceptions arrive by
        // pointer, so whoever catches one must Delete it.
        e->Delete();
        return 'M';
    } catch (CException* e) {
        e->Delete();
        return 'X';
    }
}

// Passes the release fault point with no block in hand, so release faults can be tested without
// freeing anything. The letters are those of TryAllocate.
char TryReleasePoint()
{
    try {
        AfxReleasePoint();
        return 'o';
    } catch (CMemoryException* e) {
        e->Delete();
        return 'M';
    } catch (CException* e) {
        e->Delete();
        return 'X';
    }
}

// Letter i is the outcome of attempt i, so one string comparison checks both how many attempts
// failed and which ones.
std::string Attempts(char (*pfnTry)(), int nAttempts)
{
    std::string strOutcomes;
    for (int i = 0; i < nAttempts; ++i)
        strOutcomes += pfnTry();
    return strOutcomes;
}

TEST(AfxFault, ArmedAllocationsFailAfterTheAllowedCount)
{
    struct Case {
        const char* pszName;
        bool bOnce;
        long nOkBefore;
        AFX_FAULT eKind;
        const char* pszOutcomes;
        // Failures delivered, not attempts made: "ooMMM" is five attempts and 3 hits.
        long nHits;
    };
    const Case aCases[] = {
        {"every allocation", false, 0, AFX_FAULT_MEMORY, "MMMMM", 5},
        {"after two", false, 2, AFX_FAULT_MEMORY, "ooMMM", 3},
        {"once after two", true, 2, AFX_FAULT_MEMORY, "ooMoo", 1},
        {"other kind", false, 1, AFX_FAULT_OTHER, "oXXXX", 4},
        {"other kind once", true, 0, AFX_FAULT_OTHER, "Xoooo", 1},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        FaultGuard guard;
        if (c.bOnce)
            AfxFaultArmOnce(c.nOkBefore, c.eKind);
        else
            AfxFaultArm(c.nOkBefore, c.eKind);
        // Each attempt allocates once, so with two allowed the third attempt is the first to fail.
        // The armed-once rows then recover without being disarmed.
        EXPECT_EQ(Attempts(TryAllocate, 5), c.pszOutcomes);
        EXPECT_EQ(AfxFaultHits(), c.nHits);
    }
}

TEST(AfxFault, DisarmStopsFailuresAndKeepsTheHitCount)
{
    FaultGuard guard;
    AfxFaultArm(0, AFX_FAULT_MEMORY);
    EXPECT_EQ(Attempts(TryAllocate, 2), "MM");
    AfxFaultDisarm();
    EXPECT_EQ(Attempts(TryAllocate, 2), "oo");
    EXPECT_EQ(AfxFaultHits(), 2);

    // Five allocations are allowed and none is tried, so a count of 0 can only mean that arming
    // cleared the earlier 2.
    AfxFaultArm(5, AFX_FAULT_MEMORY);
    EXPECT_EQ(AfxFaultHits(), 0) << "arming starts a new count";
}

TEST(AfxFault, ReleaseFaultRaisesOnceAfterTheAllowedReleases)
{
    FaultGuard guard;
    // Two releases pass, the third raises a plain CException and the fourth passes again, although
    // nothing disarms the fault in between.
    AfxFaultArmRelease(2);
    EXPECT_EQ(Attempts(TryReleasePoint, 4), "ooXo");
    EXPECT_EQ(AfxFaultHits(), 1);
    EXPECT_EQ(Attempts(TryAllocate, 1), "o") << "a release fault leaves allocations alone";
}

// Counts live objects in an int owned by the test, so the destructor's effect can still be read
// once the object is gone. That int must outlive the object. Copying a Tracked would upset the
// count, as the implicit copy constructor does not add to it.
struct Tracked {
    explicit Tracked(int& nAlive) : m_pnAlive(&nAlive) { ++*m_pnAlive; }
    ~Tracked() { --*m_pnAlive; }
    int* m_pnAlive;
};

TEST(AfxFault, CheckedDeleteReleasesTheObjectBeforeReportingTheFault)
{
    FaultGuard guard;
    int nAlive = 0;
    Tracked* p = AfxNew<Tracked>(nAlive);
    ASSERT_EQ(nAlive, 1);

    // Armed once the object exists, with no release allowed, so the very first release point
    // reached raises.
    AfxFaultArmRelease(0);
    bool bRaised = false;
    try {
        AfxDeleteChecked(p);
    } catch (CMemoryException* e) {
        e->Delete();   // the wrong kind: falls through to the check below
    } catch (CException* e) {
        e->Delete();
        bRaised = true;
    }
    EXPECT_TRUE(bRaised);
    EXPECT_EQ(nAlive, 0);
    // The pointer is nulled even though the call raised, so a caller that catches the exception
    // holds nothing it could delete twice.
    EXPECT_EQ(p, nullptr);
}

// Raises when the memory is already obtained but no object exists yet. No destructor will run and
// the caller gets no pointer, so AfxNew alone can give the block back.
struct ThrowingConstructor {
    ThrowingConstructor() { AfxThrowException(); }
};

TEST(AfxMemory, AfxNewReturnsTheMemoryWhenTheConstructorRaises)
{
    // The memory checker reports the block if it were kept.
    bool bRaised = false;
    try {
        AfxNew<ThrowingConstructor>();
    } catch (CException* e) {
        e->Delete();
        bRaised = true;
    }
    EXPECT_TRUE(bRaised);
}

TEST(AfxMemory, ZeroBytesGiveAUsableBlock)
{
    void* p = AfxAllocMemory(0);
    EXPECT_NE(p, nullptr);
    AfxFreeMemory(p);
    AfxFreeMemory(nullptr);
}

// Many blocks of every small size at once, as a large database holds them:
// each holds its whole size without touching another, is aligned as an
// object of that size needs, and all of them come back.
TEST(AfxMemory, SmallBlocksAreSeparateAlignedAndAllReturned)
{
    struct Block {
        unsigned char* pb;
        std::size_t nBytes;
        unsigned char bFill;
    };
    // Other code may already hold pool memory, so the final count is compared with this one and
    // not with zero.
    const std::size_t nPoolBefore = AfxPoolBytesInUse();
    std::vector<Block> blocks;
    for (int nCopy = 0; nCopy < 64; ++nCopy) {
        for (std::size_t nBytes = 1; nBytes <= 160; ++nBytes) {
            // The fill byte moves by 7 from block to block (1, 8, 15, ...) and repeats only after
            // 256 blocks, so a write that strays into a neighbour changes its bytes visibly.
            Block b{static_cast<unsigned char*>(AfxAllocMemory(nBytes)), nBytes,
                    static_cast<unsigned char>(blocks.size() * 7 + 1)};
            std::memset(b.pb, b.bFill, b.nBytes);
            blocks.push_back(b);
        }
    }
    for (const Block& b : blocks) {
        // An object's size is a multiple of its alignment, so a block needs no more than the
        // largest power of two dividing its size. The expression isolates the lowest set bit: 24
        // gives 8, 7 gives 1, and large results are capped at the alignment of max_align_t.
        const std::size_t nAlign = std::min<std::size_t>(alignof(std::max_align_t), b.nBytes & (~b.nBytes + 1));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.pb) % nAlign, 0u) << b.nBytes << " bytes";
        // Checked after all 10240 blocks are filled, so damage done by a later fill is seen as
        // well.
        EXPECT_EQ(std::count(b.pb, b.pb + b.nBytes, b.bFill), static_cast<std::ptrdiff_t>(b.nBytes))
            << b.nBytes << " bytes overwritten";
    }
    for (const Block& b : blocks)
        AfxFreeMemory(b.pb);
    EXPECT_EQ(AfxPoolBytesInUse(), nPoolBefore);
}

// Threads that each build and drop their own blocks, as threads with a
// database each do, never get a block another thread holds.
TEST(AfxMemory, ThreadsWithBlocksOfTheirOwnDoNotShareThem)
{
    constexpr int kThreads = 4;
    // Each thread writes its own element, which needs no lock, and the main thread reads them
    // after the joins.
    int anBad[kThreads] = {};
    auto fnWork = [](unsigned char bFill, int& nBad) {
        for (int nRound = 0; nRound < 20; ++nRound) {
            std::vector<unsigned char*> blocks;
            for (std::size_t n = 0; n < 2000; ++n) {
                // Sizes run from 1 to 96 and start over: n = 95 gives 96, n = 96 gives 1. The
                // check below works the size out again from the index, so both formulas must stay
                // the same.
                unsigned char* pb = static_cast<unsigned char*>(AfxAllocMemory(1 + n % 96));
                std::memset(pb, bFill, 1 + n % 96);
                blocks.push_back(pb);
            }
            for (std::size_t n = 0; n < blocks.size(); ++n) {
                // The comparison adds 0 or 1, so nBad counts damaged blocks, not bytes.
                nBad += std::count(blocks[n], blocks[n] + 1 + n % 96, bFill) != static_cast<std::ptrdiff_t>(1 + n % 96);
                AfxFreeMemory(blocks[n]);
            }
        }
    };
    std::vector<std::thread> threads;
    // The fills are 0x11, 0x22, 0x33 and 0x44, so a block held by two threads shows foreign bytes.
    // std::thread copies its arguments, hence std::ref for the counter.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(fnWork, static_cast<unsigned char>(0x11 * (i + 1)), std::ref(anBad[i]));
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(anBad[i], 0) << "thread " << i;
}

// A block may be released on another thread than the one that took it (a
// database built on one thread and dropped on another): the bytes in use
// are counted across threads, and threads that end give their blocks back.
TEST(AfxMemory, BlocksReleasedOnAnotherThreadAreCountedBack)
{
    const std::size_t nPoolBefore = AfxPoolBytesInUse();
    void* pProbe = AfxAllocMemory(16);
    const bool bPooled = AfxPoolBytesInUse() != nPoolBefore;
    AfxFreeMemory(pProbe);
    if (!bPooled)
        GTEST_SKIP() << "small blocks come from the C runtime in this build (sanitizers)";
    std::vector<void*> blocks;
    std::thread([&blocks] {
        for (std::size_t n = 0; n < 5000; ++n)
            blocks.push_back(AfxAllocMemory(8 + n % 64));
    }).join();
    EXPECT_GT(AfxPoolBytesInUse(), nPoolBefore);
    std::thread([&blocks] {
        for (void* p : blocks)
            AfxFreeMemory(p);
    }).join();
    EXPECT_EQ(AfxPoolBytesInUse(), nPoolBefore);
    // What the ended threads gave back serves this one.
    void* p = AfxAllocMemory(16);
    EXPECT_EQ(AfxPoolBytesInUse(), nPoolBefore + 16);
    AfxFreeMemory(p);
    EXPECT_EQ(AfxPoolBytesInUse(), nPoolBefore);
}

} // namespace
