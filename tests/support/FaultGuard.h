// Disarms the allocation fault control when a test scope ends, whatever
// the test did, so that one failing assertion does not poison the next test.
#ifndef KTRAN_TEST_FAULTGUARD_H
#define KTRAN_TEST_FAULTGUARD_H

#include "afxfault.h"

class FaultGuard {
public:
    FaultGuard() { AfxFaultDisarm(); }
    ~FaultGuard() { AfxFaultDisarm(); }
    FaultGuard(const FaultGuard&) = delete;
    FaultGuard& operator=(const FaultGuard&) = delete;
};

#endif
