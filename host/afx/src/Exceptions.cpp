// Exceptions of the class library: thrown as pointers, released by Delete().
#include "afxexcept.h"

CException::CException() = default;

CException::~CException() = default;

void CException::Delete()
{
    delete this;
}

CMemoryException::CMemoryException() = default;

CMemoryException::~CMemoryException() = default;

// The exception objects come from plain ::new, never from AfxAllocMemory:
// raising an out-of-memory report must not itself need the allocator that
// has just failed (or that a test has told to fail).
void AfxThrowMemoryException()
{
    throw new CMemoryException();
}

void AfxThrowException()
{
    throw new CException();
}
