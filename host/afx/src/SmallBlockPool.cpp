// Slabs of one block size each, carved from one reserved stretch of address
// space, so that a block's slab (and with it its size) follows from its
// address alone and a release needs no header.
#include "SmallBlockPool.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <thread>

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define KTRAN_POOL_ONE_THREAD() (__libc_single_threaded != 0)
#else
#define KTRAN_POOL_ONE_THREAD() false
#endif

#if defined(__SANITIZE_ADDRESS__)
#define KTRAN_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define KTRAN_POOL_OFF 1
#endif
#endif

namespace afxpool {

#ifdef KTRAN_POOL_OFF

bool Serves(std::size_t) noexcept { return false; }
void* Alloc(std::size_t) noexcept { return nullptr; }
bool Free(void*) noexcept { return false; }
std::size_t BytesInUse() noexcept { return 0; }

#else

namespace {

// Block sizes are multiples of g_nStep up to g_nLargest. A block's address is a
// multiple of the largest power of two dividing its size (up to a page), so
// every object gets at least the alignment its size implies.
constexpr std::size_t g_nStep = 8;
constexpr std::size_t g_nLargest = 128;
constexpr std::size_t g_nClasses = g_nLargest / g_nStep;
constexpr std::size_t g_nSlabBytes = std::size_t(64) << 10;
// Address space only: pages become usable g_nCommitBytes at a time, and take
// memory when the step's first slab is carved. Blocks beyond the region (tens
// of millions of records), or with no region at all (an address space limit
// that refuses it), come from the C runtime's heap as before.
constexpr std::size_t g_nRegionBytes = std::size_t(16) << 30;
constexpr std::size_t g_nCommitBytes = std::size_t(2) << 20;
// Once every block is back and at least this much was carved, the pages go
// back to the system; below it, keeping them is cheaper than asking again.
constexpr std::size_t g_nReturnBytes = std::size_t(8) << 20;

struct CFreeBlock {
    CFreeBlock* pNext;
};

struct CSizeClass {
    CFreeBlock* pFree = nullptr;   // released blocks, reused first
    char* pBump = nullptr;        // the current slab's first never-used block
    char* pSlabEnd = nullptr;
};

struct CPool {
    bool bReserved = false;
    bool bTried = false;
    char* pBase = nullptr;
    std::size_t nCarved = 0;      // bytes of the region given to slabs
    std::size_t nCommitted = 0;   // bytes readable and writable
    std::size_t nInUse = 0;
    CSizeClass aClasses[g_nClasses];
};

// Both are initialised before any code runs (the module allocates from its
// load hook, which may run before dynamic initialisers): every member has a
// constant initialiser, and the table is zero.
CPool g_pool;
std::atomic<bool> g_bLocked{false};
// The block size (in steps) of each slab; untouched entries cost nothing.
unsigned char g_anSlabSteps[g_nRegionBytes / g_nSlabBytes];

bool Reserve()
{
    if (g_pool.bTried)
        return g_pool.bReserved;
    g_pool.bTried = true;
    void* p = mmap(nullptr, g_nRegionBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return false;
    g_pool.pBase = static_cast<char*>(p);
    g_pool.bReserved = true;
    return true;
}

// A step is filled soon after its first slab is carved: taking its pages in one call
// costs less than one fault per page. A kernel without the call faults them
// one by one as before.
void PrefaultStep(char* pStep)
{
#ifdef MADV_POPULATE_WRITE
    madvise(pStep, g_nCommitBytes, MADV_POPULATE_WRITE);
#else
    static_cast<void>(pStep);
#endif
}

bool NewSlab(CSizeClass& sizeClass, std::size_t nSteps)
{
    if (!Reserve())
        return false;
    if (g_pool.nCarved + g_nSlabBytes > g_pool.nCommitted) {
        if (g_pool.nCommitted + g_nCommitBytes > g_nRegionBytes)
            return false;
        if (mprotect(g_pool.pBase + g_pool.nCommitted, g_nCommitBytes, PROT_READ | PROT_WRITE) != 0)
            return false;
        g_pool.nCommitted += g_nCommitBytes;
    }
    // Also for steps whose pages went back to the system (ReturnPages).
    if (g_pool.nCarved % g_nCommitBytes == 0)
        PrefaultStep(g_pool.pBase + g_pool.nCarved);
    char* pSlab = g_pool.pBase + g_pool.nCarved;
    g_anSlabSteps[g_pool.nCarved / g_nSlabBytes] = static_cast<unsigned char>(nSteps);
    g_pool.nCarved += g_nSlabBytes;
    sizeClass.pBump = pSlab;
    sizeClass.pSlabEnd = pSlab + g_nSlabBytes;
    return true;
}

// With no block handed out, every slab is free again: their pages go back
// to the system and are carved anew from the start.
void ReturnPages()
{
    madvise(g_pool.pBase, g_pool.nCommitted, MADV_DONTNEED);
    g_pool.nCarved = 0;
    for (CSizeClass& sizeClass : g_pool.aClasses)
        sizeClass = CSizeClass();
}

// Records and databases have no locks, but two threads may each work on
// databases of their own, as they could when every block came from the C
// runtime. A process that has never started a thread needs no lock, and
// its atomic exchange would cost as much as the rest of the allocation;
// once a second thread exists, every call takes this spin lock, which
// yields while another thread holds it. (The thread that starts another is
// not inside the pool at that moment, so no unlocked call overlaps a locked
// one.)
class CPoolLock {
public:
    CPoolLock()
    {
        while (g_bLocked.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~CPoolLock() { g_bLocked.store(false, std::memory_order_release); }
    CPoolLock(const CPoolLock&) = delete;
    CPoolLock& operator=(const CPoolLock&) = delete;
};

bool Owns(const void* p)
{
    const std::uintptr_t n = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t nBase = reinterpret_cast<std::uintptr_t>(g_pool.pBase);
    return g_pool.bReserved && n >= nBase && n - nBase < g_pool.nCarved;
}

// The allocation and release themselves, with the lock held or not needed.
// Carving a new slab is kept apart from the common cases (a released block
// to reuse, room left in the slab), so that those stay short.
__attribute__((noinline)) void* AllocFromNewSlab(CSizeClass& sizeClass, std::size_t nSteps)
{
    if (!NewSlab(sizeClass, nSteps))
        return nullptr;
    void* p = sizeClass.pBump;
    sizeClass.pBump += nSteps * g_nStep;
    g_pool.nInUse += nSteps * g_nStep;
    return p;
}

inline void* AllocHeld(std::size_t nBytes)
{
    const std::size_t nSteps = (nBytes + g_nStep - 1) / g_nStep;
    const std::size_t nSize = nSteps * g_nStep;
    CSizeClass& sizeClass = g_pool.aClasses[nSteps - 1];
    void* p = sizeClass.pFree;
    if (p != nullptr) {
        sizeClass.pFree = sizeClass.pFree->pNext;
    } else if (static_cast<std::size_t>(sizeClass.pSlabEnd - sizeClass.pBump) >= nSize) {
        // A class without a slab has both pointers null: no room.
        p = sizeClass.pBump;
        sizeClass.pBump += nSize;
    } else {
        return AllocFromNewSlab(sizeClass, nSteps);
    }
    g_pool.nInUse += nSize;
    return p;
}

inline bool FreeHeld(void* p)
{
    if (!Owns(p))
        return false;
    const std::size_t nOffset = static_cast<std::size_t>(static_cast<char*>(p) - g_pool.pBase);
    const std::size_t nSteps = g_anSlabSteps[nOffset / g_nSlabBytes];
    CSizeClass& sizeClass = g_pool.aClasses[nSteps - 1];
    CFreeBlock* pBlock = static_cast<CFreeBlock*>(p);
    pBlock->pNext = sizeClass.pFree;
    sizeClass.pFree = pBlock;
    g_pool.nInUse -= nSteps * g_nStep;
    if (g_pool.nInUse == 0 && g_pool.nCarved >= g_nReturnBytes)
        ReturnPages();
    return true;
}

__attribute__((noinline)) void* AllocLocked(std::size_t nBytes)
{
    CPoolLock lock;
    return AllocHeld(nBytes);
}

__attribute__((noinline)) bool FreeLocked(void* p)
{
    CPoolLock lock;
    return FreeHeld(p);
}

std::size_t BytesInUseLocked()
{
    CPoolLock lock;
    return g_pool.nInUse;
}

}  // namespace

bool Serves(std::size_t nBytes) noexcept
{
    return nBytes > 0 && nBytes <= g_nLargest;
}

// A process that has never started a thread takes no lock.
void* Alloc(std::size_t nBytes) noexcept
{
    return KTRAN_POOL_ONE_THREAD() ? AllocHeld(nBytes) : AllocLocked(nBytes);
}

bool Free(void* p) noexcept
{
    return KTRAN_POOL_ONE_THREAD() ? FreeHeld(p) : FreeLocked(p);
}

std::size_t BytesInUse() noexcept
{
    return KTRAN_POOL_ONE_THREAD() ? g_pool.nInUse : BytesInUseLocked();
}

#endif

}  // namespace afxpool
