// Allocation fault control of the host class library.
//
// Every allocation made by the class library and by the module goes through
// one allocator (afxmem.h). Tests tell it to fail, so that every
// out-of-memory path can be reached on purpose.
#ifndef KTRAN_AFXFAULT_H
#define KTRAN_AFXFAULT_H

enum AFX_FAULT { AFX_FAULT_MEMORY = 1, AFX_FAULT_OTHER = 2 };

// After nOkBefore more successful allocations, every further one fails with
// eKind: AFX_FAULT_MEMORY raises CMemoryException, AFX_FAULT_OTHER a plain
// CException.
void AfxFaultArm(long nOkBefore, AFX_FAULT eKind);
// The same, but only one allocation fails; later ones succeed again.
void AfxFaultArmOnce(long nOkBefore, AFX_FAULT eKind);
// Stops every armed allocation and release fault.
void AfxFaultDisarm();
// Allocations (and releases) failed since the last arm.
long AfxFaultHits();

// Release faults. After nOkBefore more checked releases, the next one raises
// a plain CException once its object has been destroyed and its memory
// returned, so the fault is reported without leaking anything. Only the
// releases that the module guards are checked (AfxDeleteChecked).
void AfxFaultArmRelease(long nOkBefore);

#endif
