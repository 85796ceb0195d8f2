// The one allocator of the class library and the module, with the fault
// control that lets tests make any allocation or guarded release fail.
//
// The design is single-threaded, so the fault state is a set of plain
// globals.
#include <cstdlib>

#include "afxfault.h"
#include "afxmem.h"
#include "SmallBlockPool.h"

namespace {

struct CAllocFault {
    bool bArmed = false;
    bool bOnce = false;      // disarm after the first failure
    long nOkBefore = 0;      // successful allocations still allowed
    AFX_FAULT eKind = AFX_FAULT_MEMORY;
};

struct CReleaseFault {
    bool bArmed = false;
    long nOkBefore = 0;      // release points still passing
};

CAllocFault g_allocFault;
CReleaseFault g_releaseFault;
long g_nFaultHits = 0;

[[noreturn]] void RaiseFault(AFX_FAULT eKind)
{
    if (eKind == AFX_FAULT_OTHER)
        AfxThrowException();
    AfxThrowMemoryException();
}

// Whether the allocation being made now must fail.
bool TakeAllocFault()
{
    if (!g_allocFault.bArmed)
        return false;
    if (g_allocFault.nOkBefore > 0) {
        --g_allocFault.nOkBefore;
        return false;
    }
    ++g_nFaultHits;
    if (g_allocFault.bOnce)
        g_allocFault.bArmed = false;
    return true;
}

void ArmAlloc(long nOkBefore, AFX_FAULT eKind, bool bOnce)
{
    g_allocFault.bArmed = true;
    g_allocFault.bOnce = bOnce;
    g_allocFault.nOkBefore = nOkBefore < 0 ? 0 : nOkBefore;
    g_allocFault.eKind = eKind;
    g_nFaultHits = 0;
}

} // namespace

void* AfxAllocMemory(std::size_t nBytes)
{
    if (TakeAllocFault())
        RaiseFault(g_allocFault.eKind);
    if (afxpool::Serves(nBytes)) {
        void* pBlock = afxpool::Alloc(nBytes);
        if (pBlock != nullptr)
            return pBlock;
    }
    // malloc(0) may legally return null; ask for one byte so that null
    // always means exhaustion.
    void* p = std::malloc(nBytes == 0 ? 1 : nBytes);
    if (p == nullptr)
        AfxThrowMemoryException();
    return p;
}

void AfxFreeMemory(void* p) noexcept
{
    if (p == nullptr || afxpool::Free(p))
        return;
    std::free(p);
}

std::size_t AfxPoolBytesInUse() noexcept
{
    return afxpool::BytesInUse();
}

void AfxReleasePoint()
{
    if (!g_releaseFault.bArmed)
        return;
    if (g_releaseFault.nOkBefore > 0) {
        --g_releaseFault.nOkBefore;
        return;
    }
    g_releaseFault.bArmed = false;
    ++g_nFaultHits;
    AfxThrowException();
}

void AfxFaultArm(long nOkBefore, AFX_FAULT eKind)
{
    ArmAlloc(nOkBefore, eKind, false);
}

void AfxFaultArmOnce(long nOkBefore, AFX_FAULT eKind)
{
    ArmAlloc(nOkBefore, eKind, true);
}

void AfxFaultArmRelease(long nOkBefore)
{
    g_releaseFault.bArmed = true;
    g_releaseFault.nOkBefore = nOkBefore < 0 ? 0 : nOkBefore;
    g_nFaultHits = 0;
}

// The hit count survives disarming, so a test can disarm first and then
// look at how many faults its operation met.
void AfxFaultDisarm()
{
    g_allocFault.bArmed = false;
    g_releaseFault.bArmed = false;
}

long AfxFaultHits()
{
    return g_nFaultHits;
}
