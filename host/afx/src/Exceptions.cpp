// Exceptions of the class library: thrown as pointers, released by Delete().
#include "afxexcept.h"

#include <new>

namespace {

// Raised when not even the report of running out of memory can be
// allocated; Delete leaves it alone.
CMemoryException* SpareMemoryException()
{
    static CMemoryException s_spare;
    return &s_spare;
}

}  // namespace

CException::CException() = default;

CException::~CException() = default;

void CException::Delete()
{
    if (this != SpareMemoryException())
        delete this;
}

CMemoryException::CMemoryException() = default;

CMemoryException::~CMemoryException() = default;

// The exception objects come from plain ::new, never from AfxAllocMemory:
// raising an out-of-memory report must not itself need the allocator that
// has just failed (or that a test has told to fail). When ::new fails too,
// the spare object is raised: an out-of-memory report that became a
// std::bad_alloc would be taken for some other failure.
void AfxThrowMemoryException()
{
    CMemoryException* pException = new (std::nothrow) CMemoryException();
    throw pException != nullptr ? pException : SpareMemoryException();
}

void AfxThrowException()
{
    throw new CException();
}
