// Allocation fault control of the host class library.
//
// Every allocation made by the class library and by the module goes through
// one allocator (afxmem.h). Tests tell it to fail, so that every
// out-of-memory path can be reached on purpose.
// Installed for callers testing their own out-of-memory paths.
#ifndef KTRAN_AFXFAULT_H
#define KTRAN_AFXFAULT_H

#include "KExport.h"

enum AFX_FAULT { AFX_FAULT_MEMORY = 1, AFX_FAULT_OTHER = 2 };

// After nOkBefore more successful allocations, every further one fails with
// eKind: AFX_FAULT_MEMORY raises CMemoryException, AFX_FAULT_OTHER a plain
// CException.
KTRANDB_EXPORT void AfxFaultArm(long nOkBefore, AFX_FAULT eKind);
// The same, but only one allocation fails; later ones succeed again.
KTRANDB_EXPORT void AfxFaultArmOnce(long nOkBefore, AFX_FAULT eKind);
// Stops every armed allocation and release fault.
KTRANDB_EXPORT void AfxFaultDisarm();
// Allocations (and releases) failed since the last arm.
KTRANDB_EXPORT long AfxFaultHits();

// Release faults. After nOkBefore more checked releases, the next one raises
// a plain CException once its object has been destroyed and its memory
// returned, so the fault is reported without leaking anything. Only the
// releases that the module guards are checked (AfxDeleteChecked).
KTRANDB_EXPORT void AfxFaultArmRelease(long nOkBefore);

#endif
