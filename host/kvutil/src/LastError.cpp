#include "kvUtil.h"

namespace {

// One code per thread, so that a failure on one thread is never reported
// as the failure of an operation on another.
thread_local unsigned t_nLastKestError = 0;

}  // namespace

KRETURNCODE SetLastKestError(unsigned nCode)
{
    t_nLastKestError = nCode;
    return KRC_OK;
}

unsigned GetLastKestError() { return t_nLastKestError; }
