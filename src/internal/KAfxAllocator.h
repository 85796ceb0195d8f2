// A standard allocator over the host class library's allocator, so that the
// module's scratch containers (std::vector<T, KAfxAllocator<T>>) take their
// memory where every other allocation of the module comes from, and run out
// of it the same way: CMemoryException* is raised, never std::bad_alloc.
#ifndef KTRAN_KAFXALLOCATOR_H
#define KTRAN_KAFXALLOCATOR_H

#include <cstddef>
#include <limits>

#include "afxexcept.h"
#include "afxmem.h"

template <class T>
class KAfxAllocator {
public:
    using value_type = T;

    KAfxAllocator() noexcept = default;
    template <class U>
    KAfxAllocator(const KAfxAllocator<U>&) noexcept {}

    T* allocate(std::size_t nCount)
    {
        // A byte count that does not fit is as much out of memory as any.
        if (nCount > std::numeric_limits<std::size_t>::max() / sizeof(T))
            AfxThrowMemoryException();
        return static_cast<T*>(AfxAllocMemory(nCount * sizeof(T)));
    }

    void deallocate(T* p, std::size_t) noexcept { AfxFreeMemory(p); }
};

template <class T, class U>
bool operator==(const KAfxAllocator<T>&, const KAfxAllocator<U>&) noexcept
{
    return true;
}

template <class T, class U>
bool operator!=(const KAfxAllocator<T>&, const KAfxAllocator<U>&) noexcept
{
    return false;
}

#endif
