// Allocation failures: every allocation a call makes is failed in turn, with
// both kinds of fault. The call must report the fault's code, leave its
// output null (or the caller's string as it was) and leak nothing, which the
// sanitizer build checks.
#include <gtest/gtest.h>

#include <string>

#include "FaultGuard.h"
#include "afxfault.h"
#include "kvUtil.h"

namespace {

const unsigned char kBlock[] = {2, 0, 0, 0, 'h', 'i'};
const char kLongText[] = "a text far too long to fit inside the string object itself, so it needs the heap";

// Sentinel for "the call did not touch the output".
template <class T>
T* Poisoned()
{
    static unsigned char abDummy[16];
    return reinterpret_cast<T*>(abDummy);
}

// Runs one call. On success it releases what it made and gives true in
// bClean; on failure bClean tells whether the output was left as promised.
struct FaultCase {
    const char* pszName;
    long nAllocations;   // allocations of a successful call; 0 when the string object decides
    KRETURNCODE (*pfnCall)(bool& bClean);
};

template <class Alloc>
KRETURNCODE CellCall(bool& bClean, KFIELDTYPE eType, Alloc fnAlloc)
{
    tagKFIELD* p = Poisoned<tagKFIELD>();
    const KRETURNCODE rc = fnAlloc(p);
    bClean = rc == KRC_OK ? p != nullptr : p == nullptr;
    if (rc == KRC_OK)
        FreeKField(p, eType);
    return rc;
}

KRETURNCODE TextCall(bool& bClean, KRETURNCODE (*pfnFill)(CString&))
{
    CString str("keep");
    const KRETURNCODE rc = pfnFill(str);
    bClean = rc == KRC_OK || str == "keep";
    return rc;
}

const FaultCase kFaultCases[] = {
    {"int cell", 1, [](bool& b) { return CellCall(b, KFT_INTEGER, [](tagKFIELD*& p) { return AllocKField(p, 5); }); }},
    {"double cell", 1, [](bool& b) { return CellCall(b, KFT_FLOAT, [](tagKFIELD*& p) { return AllocKField(p, 0.5); }); }},
    {"bool cell", 1,
     [](bool& b) {
         return CellCall(b, KFT_BOOLEAN, [](tagKFIELD*& p) { return AllocKField(p, static_cast<unsigned char>(1)); });
     }},
    {"date cell", 1,
     [](bool& b) { return CellCall(b, KFT_DATE, [](tagKFIELD*& p) { return AllocKField(p, COleDateTime(1.5)); }); }},
    {"string cell", 2,   // the cell, then the copy
     [](bool& b) { return CellCall(b, KFT_STRING, [](tagKFIELD*& p) { return AllocKField(p, "text"); }); }},
    {"block cell", 2, [](bool& b) { return CellCall(b, KFT_BINARY, [](tagKFIELD*& p) { return AllocKField(p, kBlock); }); }},
    {"string copy", 1,
     [](bool& b) {
         char* psz = Poisoned<char>();
         const KRETURNCODE rc = AllocKestString(psz, "text");
         b = rc == KRC_OK || psz == nullptr;
         if (rc == KRC_OK)
             FreeKestString(psz);
         return rc;
     }},
    {"string buffer", 1,
     [](bool& b) {
         char* psz = Poisoned<char>();
         const KRETURNCODE rc = AllocKestString(psz, 16);
         b = rc == KRC_OK || psz == nullptr;
         if (rc == KRC_OK)
             FreeKestString(psz);
         return rc;
     }},
    {"block copy", 1,
     [](bool& b) {
         unsigned char* pb = Poisoned<unsigned char>();
         const KRETURNCODE rc = AllocKestBinary(pb, kBlock);
         b = rc == KRC_OK || pb == nullptr;
         if (rc == KRC_OK)
             FreeKestBinary(pb);
         return rc;
     }},
    {"block from bytes", 1,
     [](bool& b) {
         unsigned char* pb = Poisoned<unsigned char>();
         const KRETURNCODE rc = AllocKestBinary(pb, "xyz", 3);
         b = rc == KRC_OK || pb == nullptr;
         if (rc == KRC_OK)
             FreeKestBinary(pb);
         return rc;
     }},
    {"long boolean text", 0,
     [](bool& b) { return TextCall(b, [](CString& s) { return kvBoolToStr(1, s, kLongText, nullptr); }); }},
    {"long date text", 0, [](bool& b) {
         return TextCall(b, [](CString& s) {
             return kvDateToStr(COleDateTime(2026, 12, 22, 13, 5, 9), "%Y-%m-%d %H:%M:%S, then a literal tail long enough to need the heap", s);
         });
     }},
};

// Fails the first, second, ... allocation of the call until it gets through
// with no fault hit, which proves every allocation was covered.
void FailEachAllocation(const FaultCase& c, AFX_FAULT eKind, unsigned nExpected)
{
    FaultGuard guard;
    long nOkBefore = 0;
    for (;; ++nOkBefore) {
        SCOPED_TRACE("allocations allowed: " + std::to_string(nOkBefore));
        AfxFaultArm(nOkBefore, eKind);
        SetLastKestError(0);
        bool bClean = false;
        const KRETURNCODE rc = c.pfnCall(bClean);
        const long nHits = AfxFaultHits();
        AfxFaultDisarm();
        EXPECT_TRUE(bClean);
        if (nHits == 0) {
            EXPECT_EQ(rc, KRC_OK);
            break;
        }
        EXPECT_EQ(rc, KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), nExpected);
        ASSERT_LT(nOkBefore, 16) << "the call never gets through";
    }
    if (c.nAllocations > 0)
        EXPECT_EQ(nOkBefore, c.nAllocations);
    else
        EXPECT_GT(nOkBefore, 0) << "the case never reached the allocator";
}

TEST(KvUtilFault, EveryAllocationFailureIsReported)
{
    const struct {
        AFX_FAULT eKind;
        unsigned nExpected;
    } kKinds[] = {{AFX_FAULT_MEMORY, KERR_LOW_MEMORY}, {AFX_FAULT_OTHER, KERR_UNKNOWN}};
    for (const auto& k : kKinds) {
        for (const FaultCase& c : kFaultCases) {
            SCOPED_TRACE(std::string(c.pszName) + (k.eKind == AFX_FAULT_MEMORY ? " / memory" : " / other"));
            FailEachAllocation(c, k.eKind, k.nExpected);
        }
    }
}

}  // namespace
