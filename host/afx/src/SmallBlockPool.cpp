// Slabs of one block size each, carved from one reserved stretch of address
// space, so that a block's slab (and with it its size) follows from its
// address alone and a release needs no header.
#include "SmallBlockPool.h"

#include <pthread.h>
#include <sys/mman.h>

#include <cstdlib>
#include <new>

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
    // Bytes of the region given to slabs. Read without the lock by releases
    // on any thread: a block released was carved before, so a stale value
    // is never too small for it.
    std::atomic<std::size_t> nCarved{0};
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
    const std::size_t nCarved = g_pool.nCarved.load(std::memory_order_relaxed);
    if (nCarved + g_nSlabBytes > g_pool.nCommitted) {
        if (g_pool.nCommitted + g_nCommitBytes > g_nRegionBytes)
            return false;
        if (mprotect(g_pool.pBase + g_pool.nCommitted, g_nCommitBytes, PROT_READ | PROT_WRITE) != 0)
            return false;
        g_pool.nCommitted += g_nCommitBytes;
    }
    // Also for steps whose pages went back to the system (ReturnPages).
    if (nCarved % g_nCommitBytes == 0)
        PrefaultStep(g_pool.pBase + nCarved);
    char* pSlab = g_pool.pBase + nCarved;
    g_anSlabSteps[nCarved / g_nSlabBytes] = static_cast<unsigned char>(nSteps);
    g_pool.nCarved.store(nCarved + g_nSlabBytes, std::memory_order_relaxed);
    sizeClass.pBump = pSlab;
    sizeClass.pSlabEnd = pSlab + g_nSlabBytes;
    return true;
}

// With no block handed out, every slab is free again: their pages go back
// to the system and are carved anew from the start.
void ReturnPages()
{
    madvise(g_pool.pBase, g_pool.nCommitted, MADV_DONTNEED);
    g_pool.nCarved.store(0, std::memory_order_relaxed);
    for (CSizeClass& sizeClass : g_pool.aClasses)
        sizeClass = CSizeClass();
}

// Records and databases have no locks, but two threads may each work on
// databases of their own, as they could when every block came from the C
// runtime. A process that has never started a thread needs no lock, and
// its atomic exchange would cost as much as the rest of the allocation;
// once a second thread exists, each thread allocates from blocks of its own
// (CThreadCache) and takes this spin lock only to get more of them, or to
// give them back when it ends. The lock yields while another thread holds
// it. (The thread that starts another is not inside the pool at that
// moment, so no unlocked call overlaps a locked one.)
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
    return g_pool.bReserved && n >= nBase && n - nBase < g_pool.nCarved.load(std::memory_order_relaxed);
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

// bMayReturn: the shared classes hold every block (no thread caches), so
// that an empty pool may give its pages back.
inline bool FreeHeld(void* p, bool bMayReturn = true)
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
    if (bMayReturn && g_pool.nInUse == 0 && g_pool.nCarved.load(std::memory_order_relaxed) >= g_nReturnBytes)
        ReturnPages();
    return true;
}

// Once threads exist: the blocks of one thread, released ones and the
// rest of a slab of each size, so that the common allocation and release
// touch nothing another thread touches. Blocks released by one thread and
// allocated by another simply change hands. The caches are listed, so
// that the bytes in use can still be counted; pages never go back to the
// system from then on, since any cache may hold blocks of any slab.
struct CThreadCache {
    CSizeClass aClasses[g_nClasses];
    // Written by its own thread only, read under the lock by counts.
    std::atomic<long long> nInUse{0};
    CThreadCache* pNext = nullptr;
    CThreadCache* pPrev = nullptr;

    CThreadCache();
    ~CThreadCache();
    void Count(long long nBytes) { nInUse.store(nInUse.load(std::memory_order_relaxed) + nBytes, std::memory_order_relaxed); }
};

CThreadCache* g_pCaches = nullptr;   // under the lock

// Each thread's cache, found through a plain thread-local pointer and
// given back when the thread ends through a key of the threads library:
// a thread-local object with a destructor would have the C runtime
// allocate when it is first used, and end the process when that fails.
// Without a cache (no key, no memory for one, the thread ending) a thread
// takes the lock for every block.
thread_local CThreadCache* t_pCache = nullptr;
thread_local bool t_bCacheGone = false;
pthread_key_t g_cacheKey;
enum EKeyState { eKeyNone, eKeyReady, eKeyFailed };
int g_nKeyState = eKeyNone;   // under the lock

void DropCache(void* pvCache);

// Under the lock.
CThreadCache::CThreadCache()
{
    pNext = g_pCaches;
    if (g_pCaches != nullptr)
        g_pCaches->pPrev = this;
    g_pCaches = this;
}

void PushFree(CSizeClass& sizeClass, void* p)
{
    CFreeBlock* pBlock = static_cast<CFreeBlock*>(p);
    pBlock->pNext = sizeClass.pFree;
    sizeClass.pFree = pBlock;
}

// A thread that ends gives its blocks to the shared classes, where any
// other thread finds them. Under the lock.
CThreadCache::~CThreadCache()
{
    for (std::size_t i = 0; i < g_nClasses; ++i) {
        CSizeClass& own = aClasses[i];
        CSizeClass& shared = g_pool.aClasses[i];
        while (own.pFree != nullptr) {
            CFreeBlock* pBlock = own.pFree;
            own.pFree = pBlock->pNext;
            PushFree(shared, pBlock);
        }
        const std::size_t nSize = (i + 1) * g_nStep;
        for (; own.pBump != nullptr && static_cast<std::size_t>(own.pSlabEnd - own.pBump) >= nSize; own.pBump += nSize)
            PushFree(shared, own.pBump);
    }
    g_pool.nInUse += static_cast<std::size_t>(nInUse.load(std::memory_order_relaxed));
    (pPrev != nullptr ? pPrev->pNext : g_pCaches) = pNext;
    if (pNext != nullptr)
        pNext->pPrev = pPrev;
}

void DropCache(void* pvCache)
{
    CThreadCache* pCache = static_cast<CThreadCache*>(pvCache);
    {
        CPoolLock lock;
        pCache->~CThreadCache();
    }
    std::free(pCache);
    t_pCache = nullptr;
    t_bCacheGone = true;
}

// The thread's cache, made on its first block; null when it cannot have one.
CThreadCache* OwnCache()
{
    if (t_pCache != nullptr || t_bCacheGone)
        return t_pCache;
    void* pvCache = std::malloc(sizeof(CThreadCache));
    if (pvCache == nullptr)
        return nullptr;
    CPoolLock lock;
    if (g_nKeyState == eKeyNone)
        g_nKeyState = pthread_key_create(&g_cacheKey, DropCache) == 0 ? eKeyReady : eKeyFailed;
    if (g_nKeyState != eKeyReady || pthread_setspecific(g_cacheKey, pvCache) != 0) {
        std::free(pvCache);
        t_bCacheGone = true;
        return nullptr;
    }
    t_pCache = new (pvCache) CThreadCache();
    return t_pCache;
}

// Up to this many released blocks move from the shared class to a thread
// at a time.
constexpr std::size_t g_nRefillBlocks = 64;

// Gives the thread's class more blocks, under the lock: released ones of
// the shared class, the rest of its slab, or a slab of its own.
__attribute__((noinline)) void* Refill(CSizeClass& own, std::size_t nSteps)
{
    CPoolLock lock;
    CSizeClass& shared = g_pool.aClasses[nSteps - 1];
    if (shared.pFree != nullptr) {
        CFreeBlock* pFirst = shared.pFree;   // handed out now
        CFreeBlock* pLast = pFirst;          // the last one taken
        for (std::size_t n = 1; n < g_nRefillBlocks && pLast->pNext != nullptr; ++n)
            pLast = pLast->pNext;
        shared.pFree = pLast->pNext;
        pLast->pNext = nullptr;
        own.pFree = pFirst->pNext;   // the others taken, if any
        return pFirst;
    }
    const std::size_t nSize = nSteps * g_nStep;
    if (static_cast<std::size_t>(shared.pSlabEnd - shared.pBump) >= nSize) {
        own.pBump = shared.pBump;
        own.pSlabEnd = shared.pSlabEnd;
        shared.pBump = shared.pSlabEnd = nullptr;
    } else if (!NewSlab(own, nSteps)) {
        return nullptr;
    }
    void* p = own.pBump;
    own.pBump += nSize;
    return p;
}

__attribute__((noinline)) void* AllocLocked(std::size_t nBytes)
{
    CPoolLock lock;
    return AllocHeld(nBytes);
}

__attribute__((noinline)) bool FreeLocked(void* p)
{
    CPoolLock lock;
    return FreeHeld(p, false);
}

__attribute__((noinline)) void* AllocCached(std::size_t nBytes)
{
    CThreadCache* pCache = OwnCache();
    if (pCache == nullptr)
        return AllocLocked(nBytes);
    CThreadCache& cache = *pCache;
    const std::size_t nSteps = (nBytes + g_nStep - 1) / g_nStep;
    const std::size_t nSize = nSteps * g_nStep;
    CSizeClass& own = cache.aClasses[nSteps - 1];
    void* p = own.pFree;
    if (p != nullptr) {
        own.pFree = own.pFree->pNext;
    } else if (static_cast<std::size_t>(own.pSlabEnd - own.pBump) >= nSize) {
        p = own.pBump;
        own.pBump += nSize;
    } else if ((p = Refill(own, nSteps)) == nullptr) {
        return nullptr;
    }
    cache.Count(static_cast<long long>(nSize));
    return p;
}

__attribute__((noinline)) bool FreeCached(void* p)
{
    if (!Owns(p))
        return false;
    CThreadCache* pCache = OwnCache();
    if (pCache == nullptr)
        return FreeLocked(p);
    const std::size_t nOffset = static_cast<std::size_t>(static_cast<char*>(p) - g_pool.pBase);
    const std::size_t nSteps = g_anSlabSteps[nOffset / g_nSlabBytes];
    CThreadCache& cache = *pCache;
    PushFree(cache.aClasses[nSteps - 1], p);
    cache.Count(-static_cast<long long>(nSteps * g_nStep));
    return true;
}

std::size_t BytesInUseLocked()
{
    CPoolLock lock;
    std::size_t nInUse = g_pool.nInUse;
    for (const CThreadCache* pCache = g_pCaches; pCache != nullptr; pCache = pCache->pNext)
        nInUse += static_cast<std::size_t>(pCache->nInUse.load(std::memory_order_relaxed));
    return nInUse;
}

}  // namespace

bool Serves(std::size_t nBytes) noexcept
{
    return nBytes > 0 && nBytes <= g_nLargest;
}

// A process that has never started a thread takes no lock.
void* Alloc(std::size_t nBytes) noexcept
{
    return KTRAN_POOL_ONE_THREAD() ? AllocHeld(nBytes) : AllocCached(nBytes);
}

bool Free(void* p) noexcept
{
    return KTRAN_POOL_ONE_THREAD() ? FreeHeld(p) : FreeCached(p);
}

std::size_t BytesInUse() noexcept
{
    return KTRAN_POOL_ONE_THREAD() ? g_pool.nInUse : BytesInUseLocked();
}

#endif

}  // namespace afxpool
