// The one allocator of the host class library and of the module.
//
// AfxAllocMemory never returns null: on exhaustion (or an armed fault, see
// afxfault.h) it raises CMemoryException*, on an armed "other" fault a plain
// CException*. No std::bad_alloc leaves it.
#ifndef KTRAN_AFXMEM_H
#define KTRAN_AFXMEM_H

#include <cstddef>
#include <new>
#include <utility>

#include "KExport.h"
#include "afxexcept.h"

KTRANDB_EXPORT void* AfxAllocMemory(std::size_t nBytes);
KTRANDB_EXPORT void AfxFreeMemory(void* p) noexcept;

// Bytes of the small-block pool now handed out to live allocations (each
// counted at its block size); a figure for measurements, zero when the pool
// is not in use.
KTRANDB_EXPORT std::size_t AfxPoolBytesInUse() noexcept;

// Raises the armed release fault, if any (see AfxFaultArmRelease).
KTRANDB_EXPORT void AfxReleasePoint();

// Routes a class's own new and delete through the allocator.
#define AFX_DECLARE_ALLOCATOR()                                              \
    static void* operator new(std::size_t nBytes) { return AfxAllocMemory(nBytes); } \
    static void operator delete(void* p) noexcept { AfxFreeMemory(p); }

// Creates one object through the allocator. A constructor that raises
// returns the memory before the exception goes on.
template <class T, class... Args>
T* AfxNew(Args&&... args)
{
    void* p = AfxAllocMemory(sizeof(T));
    try {
        return ::new (p) T(std::forward<Args>(args)...);
    } catch (...) {
        AfxFreeMemory(p);
        throw;
    }
}

// Destroys an object made by AfxNew and nulls the pointer.
template <class T>
void AfxDelete(T*& p) noexcept
{
    T* q = p;
    p = nullptr;
    if (q != nullptr) {
        q->~T();
        AfxFreeMemory(q);
    }
}

// As AfxDelete, then a release point: a guarded release may report a fault.
template <class T>
void AfxDeleteChecked(T*& p)
{
    AfxDelete(p);
    AfxReleasePoint();
}

#endif
