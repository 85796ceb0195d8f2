// The library's error convention in one place: exceptions raised by the
// class library never leave the utility library, they become a last-error
// code and KRC_ERROR.
#ifndef KTRAN_KVGUARD_H
#define KTRAN_KVGUARD_H

#include <cstddef>
#include <exception>

#include "afxmem.h"
#include "kvUtil.h"

// Sets the last-error code and gives KRC_ERROR, so that every refusal reads
// as one statement.
inline KRETURNCODE KvFail(unsigned nCode)
{
    SetLastKestError(nCode);
    return KRC_ERROR;
}

// Runs fnStep; an out-of-memory exception becomes KERR_LOW_MEMORY, any other
// exception KERR_UNKNOWN. The exception object is released here because the
// caller never sees it. Always inlined: every allocation of the library
// passes through here, and as a call of its own it added a call and a trip
// through memory for the step's captures to each of them.
template <class Fn>
[[gnu::always_inline]] inline KRETURNCODE KvGuarded(Fn&& fnStep)
{
    try {
        fnStep();
        return KRC_OK;
    } catch (CMemoryException* e) {
        e->Delete();
        return KvFail(KERR_LOW_MEMORY);
    } catch (CException* e) {
        e->Delete();
        return KvFail(KERR_UNKNOWN);
    } catch (const std::exception&) {
        // e.g. a random source that cannot be opened
        return KvFail(KERR_UNKNOWN);
    }
}

// One allocation from the class library's allocator, reported by the
// library's convention; pOut is null unless it succeeds.
inline KRETURNCODE KvAllocBytes(void*& pOut, std::size_t nBytes)
{
    pOut = nullptr;
    return KvGuarded([&] { pOut = AfxAllocMemory(nBytes); });
}

#endif
