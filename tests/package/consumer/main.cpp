// Uses every public header, catches an out-of-memory exception raised
// inside the library, and pairs one record across two databases.
#include <cstdio>

#include "KRecurring.h"
#include "KTranDB.h"
#include "KTypes.h"
#include "afxfault.h"
#include "kvUtil.h"

// A caller's own out-of-memory path: the allocator inside the library
// raises CMemoryException*, and the caller catches it by that type.
static bool CatchesOutOfMemory()
{
    bool bCaught = false;
    AfxFaultArmOnce(0, AFX_FAULT_MEMORY);
    try {
        CString strLong("a text longer than a string holds inside itself, so it is allocated");
        AfxFaultDisarm();
        return false;
    } catch (CMemoryException* e) {
        bCaught = true;
        e->Delete();
    } catch (...) {
    }
    AfxFaultDisarm();
    return bCaught;
}

int main()
{
    if (!CatchesOutOfMemory()) {
        std::printf("out of memory not caught\n");
        return 1;
    }
    CKTranDB* pA = nullptr;
    CKTranDB* pB = nullptr;
    if (AllocCKTranDB(pA, 1, 1) != KRC_OK || pA->Open() != KRC_OK)
        return 1;
    if (pA->AddField("name", "Name", KFT_STRING, 100, 0) != KRC_OK)
        return 1;
    const CMapStringToPtr* pMap = nullptr;
    pA->GetFieldTemplateMap(pMap);
    if (AllocCKTranDB(pB, 1, pMap, 1) != KRC_OK || pB->Open() != KRC_OK)
        return 1;

    CKTranRec* pRecA = nullptr;
    CKTranRec* pRecB = nullptr;
    pA->AddNew("a1", pRecA);
    pRecA->SetField("name", "O'Brien, Pat");
    pB->AddNew("b1", pRecB);
    pRecB->SetField("name", "obrien pat");

    CKTranRec* pMatch = nullptr;
    KRETURNCODE rc = pA->GetMatchingRecord(pRecB, pMatch);
    AfxFaultDisarm();
    FreeCKTranDB(pB);
    FreeCKTranDB(pA);
    std::printf("%s\n", rc == KRC_OK && pMatch == pRecA ? "paired" : "not paired");
    return rc == KRC_OK ? 0 : 1;
}
