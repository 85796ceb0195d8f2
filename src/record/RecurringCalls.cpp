/*
 * Forwards field reads and writes to a recurring object's GetField and SetField. Each function
 * first tests the object pointer and returns the shared failure when it is null; the object's own
 * failure codes pass back unchanged. Scalars travel in the caller's cell, strings and blocks in a
 * local one.
 */
#include "RecurringCalls.h"

#include "FieldSlots.h"
#include "kvUtil.h"

namespace KRec {

KRETURNCODE AskRecurring(CKRecurring* pRecurring, const char* pszFieldId, KFIELDTYPE eAsk, tagKFIELD*& pValue)
{
    if (pRecurring == nullptr)
        return NoRecurringObject();
    KFIELDTYPE eType = eAsk;
    const tagKFIELD* pAnswer = nullptr;
    const KRETURNCODE rc = pRecurring->GetField(pszFieldId, eType, pAnswer);
    // pValue is assigned only on success, so after any failure the caller's pointer still holds
    // its earlier value.
    if (rc != KRC_OK)
        return rc;
    if (pAnswer == nullptr)
        return KRC_NODATA;
    // The getters only read through it.
    pValue = const_cast<tagKFIELD*>(pAnswer);
    return KRC_OK;
}

KRETURNCODE TellRecurring(CKRecurring* pRecurring, const char* pszFieldId, KFIELDTYPE eType, const tagKFIELD& cell)
{
    if (pRecurring == nullptr)
        return NoRecurringObject();
    return pRecurring->SetField(pszFieldId, eType, &cell);
}

KRETURNCODE TellRecurringString(CKRecurring* pRecurring, const char* pszFieldId, const char* pszValue)
{
    if (pRecurring == nullptr)
        return NoRecurringObject();
    char* pszCopy = nullptr;
    KRETURNCODE rc = AllocKestString(pszCopy, pszValue);
    if (rc != KRC_OK)
        return rc;
    tagKFIELD cell = ZeroCell();
    cell.pszValue = pszCopy;
    rc = pRecurring->SetField(pszFieldId, KFT_STRING, &cell);
    // The cell's pointer dangles from here on, so the object needs its own copy before SetField
    // returns.
    FreeKestString(pszCopy);
    return rc;
}

KRETURNCODE TellRecurringBinary(CKRecurring* pRecurring, const char* pszFieldId, const unsigned char* pbValue)
{
    if (pRecurring == nullptr)
        return NoRecurringObject();
    unsigned char* pbCopy = nullptr;
    KRETURNCODE rc = AllocKestBinary(pbCopy, pbValue);
    if (rc != KRC_OK)
        return rc;
    tagKFIELD cell = ZeroCell();
    cell.pbValue = pbCopy;
    rc = pRecurring->SetField(pszFieldId, KFT_BINARY, &cell);
    FreeKestBinary(pbCopy);
    return rc;
}

}  // namespace KRec
