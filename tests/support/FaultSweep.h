// Runs an operation with each of its allocations failing in turn, to reach
// every guarded allocation without knowing where it lies.
#ifndef KTRAN_TEST_FAULTSWEEP_H
#define KTRAN_TEST_FAULTSWEEP_H

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "FaultGuard.h"
#include "KTypes.h"
#include "LogCapture.h"
#include "afxfault.h"
#include "kvUtil.h"

// What one run of an operation gave: its result, the last-error code and
// the level-1 messages, in order.
struct FaultOutcome {
    KRETURNCODE rc;
    unsigned nLastError;
    std::vector<std::string> messages;
};

inline bool operator==(const FaultOutcome& a, const FaultOutcome& b)
{
    return a.rc == b.rc && a.nLastError == b.nLastError && a.messages == b.messages;
}

inline std::ostream& operator<<(std::ostream& os, const FaultOutcome& o)
{
    os << "{rc " << o.rc << ", error 0x" << std::hex << o.nLastError << std::dec << ", messages [";
    for (const std::string& s : o.messages)
        os << '"' << s << "\" ";
    return os << "]}";
}

// Runs fnRun with its n-th allocation failing with eKind, for n = 0, 1, ...
// until a run meets no fault. fnAfter(outcome, bHit) runs after each run,
// with the fault control disarmed, to check the state and release what the
// run built. Gives the outcomes of the runs that met a fault.
template <class Run, class After>
std::vector<FaultOutcome> SweepAllocFaults(AFX_FAULT eKind, Run fnRun, After fnAfter)
{
    FaultGuard guard;
    std::vector<FaultOutcome> outcomes;
    for (long n = 0; n < 10000; ++n) {
        LogCapture log;
        SetLastKestError(0);
        AfxFaultArmOnce(n, eKind);
        const KRETURNCODE rc = fnRun();
        AfxFaultDisarm();
        const bool bHit = AfxFaultHits() > 0;
        const FaultOutcome outcome{rc, GetLastKestError(), log.Texts(1)};
        fnAfter(outcome, bHit);
        if (!bHit)
            return outcomes;
        outcomes.push_back(outcome);
    }
    ADD_FAILURE() << "the operation never ran without a fault";
    return outcomes;
}

// Every failing run gave one of the expected outcomes, and every expected
// outcome was met by some run (so each guarded allocation was reached).
inline void ExpectOutcomes(const std::vector<FaultOutcome>& seen, const std::vector<FaultOutcome>& expected)
{
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_NE(std::find(expected.begin(), expected.end(), seen[i]), expected.end())
            << "allocation " << i << " gave the unexpected " << seen[i];
    for (const FaultOutcome& e : expected)
        EXPECT_NE(std::find(seen.begin(), seen.end(), e), seen.end()) << "never met " << e;
}

#endif
