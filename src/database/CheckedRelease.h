// Guarded release of the database's own heap objects.
//
// The containers come from their class allocators (plain new and delete),
// so a release is the object's delete followed by the allocator's release
// point: a fault raised there is reported by the caller, and the object is
// already gone, so nothing leaks whatever the outcome.
#ifndef KTRAN_CHECKEDRELEASE_H
#define KTRAN_CHECKEDRELEASE_H

#include "afxmem.h"

// Deletes p and nulls it. Gives 1 when the release raised a fault (the
// exception is consumed here), else 0. A null pointer releases nothing.
template <class T>
int KReleaseFaulted(T*& p)
{
    T* pObject = p;
    p = nullptr;
    if (pObject == nullptr)
        return 0;
    try {
        delete pObject;
        AfxReleasePoint();
        return 0;
    } catch (CException* e) {
        e->Delete();
        return 1;
    }
}

#endif
