// Sorting one status group by date. The order is that of an exchange sort
// over the records' keys, equal keys included (see ExchangeOrder.h); each
// key is worked out once and the permutation is then applied to the group.
#include <vector>

#include "KAfxAllocator.h"
#include "KTranDB.h"
#include "database/ExchangeOrder.h"
#include "database/SortKey.h"

namespace {

using KMomentVector = std::vector<double, KAfxAllocator<double>>;
using KIndexVector = std::vector<int, KAfxAllocator<int>>;
using KPointerVector = std::vector<void*, KAfxAllocator<void*>>;

// Rearranges the group so that position p holds what stood at anOrder[p].
void ApplyOrder(CPtrArray& group, const KIndexVector& anOrder)
{
    KPointerVector apOld(group.GetData(), group.GetData() + group.GetSize());
    for (int p = 0; p < group.GetSize(); ++p)
        group.SetAt(p, apOld[static_cast<size_t>(anOrder[p])]);
}

}  // namespace

KRETURNCODE CKTranDB::SortByDate(CPtrArray& group)
{
    if (m_dwApplicationType != 2 && m_dwApplicationType != 3)
        return KRC_NODATA;
    if (m_strSortDateField.IsEmpty()) {
        GetSortFldInfo();
        if (m_strSortDateField.IsEmpty())
            return KRC_NODATA;
    }
    const int nCount = group.GetSize();
    if (nCount < 2)
        return KRC_OK;

    CKSortFields fields;
    KGetSortFields(m_pFieldMap, m_strSortDateField, m_strSortTimeField, fields);
    // Moments, not day numbers: below day zero the fraction counts forward
    // from the day's start, so plain numeric order would not be
    // chronological.
    KMomentVector adMoments(static_cast<size_t>(nCount));
    for (int i = 0; i < nCount; ++i) {
        COleDateTime dtKey;
        KGetSortKey(static_cast<CKTranRec*>(group.GetAt(i)), fields, dtKey);
        adMoments[static_cast<size_t>(i)] = AfxDateToMoment(dtKey.m_dt);
    }

    KIndexVector anOrder(static_cast<size_t>(nCount));
    KRETURNCODE rc = KExchangeSortOrder(adMoments.data(), nCount, anOrder.data());
    if (rc != KRC_OK)
        return rc;
    ApplyOrder(group, anOrder);
    return KRC_OK;
}
