// The exported creation and release of a database.
#include "KTranDB.h"

#include "CheckedRelease.h"
#include "KLog.h"

namespace {

// Construction either completes or raises (it releases what it built first),
// so the out-parameter is written only with a whole database.
template <class Create>
KRETURNCODE KCreateDatabase(CKTranDB*& pDB, Create fnCreate)
{
    try {
        CKTranDB* pNew = fnCreate();
        pDB = pNew;
        return KRC_OK;
    } catch (CMemoryException* e) {
        e->Delete();
        return KFail(KERR_LOW_MEMORY, "AllocCKTranDB : Low memory. Unable to allocate required memory\n");
    } catch (CException* e) {
        e->Delete();
        return KFail(KERR_UNKNOWN, "AllocCKTranDB : Unknown error\n");
    }
}

}  // namespace

KRETURNCODE AllocCKTranDB(CKTranDB*& pDB, unsigned long dwApplicationType, int bExclusion)
{
    return KCreateDatabase(pDB, [&] { return new CKTranDB(dwApplicationType, bExclusion); });
}

// A database without a schema could do nothing useful, so a missing map is
// refused here rather than discovered later.
KRETURNCODE AllocCKTranDB(CKTranDB*& pDB, unsigned long dwApplicationType,
                          const CMapStringToPtr* pFieldMap, int bExclusion)
{
    if (pFieldMap == nullptr)
        return KFail(KERR_BAD_POINTER, "AllocCKTranDB : Invalid field template map\n");
    return KCreateDatabase(pDB, [&] { return new CKTranDB(dwApplicationType, pFieldMap, bExclusion); });
}

// The object is destroyed and its memory returned before the release point,
// so a fault reported there leaks nothing.
KRETURNCODE FreeCKTranDB(CKTranDB*& pDB)
{
    if (KReleaseFaulted(pDB))
        return KFail(KERR_BAD_POINTER, "FreeCKTranDB : Trying to delete invalid pointer\n");
    return KRC_OK;
}
