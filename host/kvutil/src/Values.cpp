#include <cstring>

#include "KvGuard.h"
#include "kvUtil.h"

namespace {

// A new cell with every byte zero, so that a value narrower than the union
// (an int, the boolean's word) never sits next to stale bytes.
KRETURNCODE NewCell(tagKFIELD*& pField)
{
    void* p = nullptr;
    pField = nullptr;
    if (KvAllocBytes(p, sizeof(tagKFIELD)) != KRC_OK)
        return KRC_ERROR;
    std::memset(p, 0, sizeof(tagKFIELD));
    pField = static_cast<tagKFIELD*>(p);
    return KRC_OK;
}

// Gives back a cell whose payload could not be copied, so that a failed
// call leaves nothing behind. The error is already set by the copy.
KRETURNCODE DropCell(tagKFIELD*& pField)
{
    AfxFreeMemory(pField);
    pField = nullptr;
    return KRC_ERROR;
}

}  // namespace

KRETURNCODE AllocKField(tagKFIELD*& pField, int nValue)
{
    if (NewCell(pField) != KRC_OK)
        return KRC_ERROR;
    pField->nValue = nValue;
    return KRC_OK;
}

KRETURNCODE AllocKField(tagKFIELD*& pField, double dValue)
{
    if (NewCell(pField) != KRC_OK)
        return KRC_ERROR;
    pField->dValue = dValue;
    return KRC_OK;
}

KRETURNCODE AllocKField(tagKFIELD*& pField, unsigned char bValue)
{
    if (NewCell(pField) != KRC_OK)
        return KRC_ERROR;
    // Readers take the whole first 32-bit word as the boolean.
    pField->nValue = bValue;
    return KRC_OK;
}

KRETURNCODE AllocKField(tagKFIELD*& pField, const char* pszValue)
{
    if (NewCell(pField) != KRC_OK)
        return KRC_ERROR;
    char* pszCopy = nullptr;
    if (AllocKestString(pszCopy, pszValue) != KRC_OK)
        return DropCell(pField);
    pField->pszValue = pszCopy;
    return KRC_OK;
}

KRETURNCODE AllocKField(tagKFIELD*& pField, const unsigned char* pbValue)
{
    if (NewCell(pField) != KRC_OK)
        return KRC_ERROR;
    unsigned char* pbCopy = nullptr;
    if (AllocKestBinary(pbCopy, pbValue) != KRC_OK)
        return DropCell(pField);
    pField->pbValue = pbCopy;
    return KRC_OK;
}

KRETURNCODE AllocKField(tagKFIELD*& pField, const COleDateTime& dtValue)
{
    if (NewCell(pField) != KRC_OK)
        return KRC_ERROR;
    // The day number is kept whatever the status: the module stores the
    // no-date value itself before it gets here.
    pField->dtValue = dtValue.m_dt;
    return KRC_OK;
}

KRETURNCODE FreeKField(tagKFIELD*& pField, KFIELDTYPE eType)
{
    if (pField == nullptr)
        return KRC_OK;
    if (eType == KFT_STRING) {
        char* psz = const_cast<char*>(pField->pszValue);
        FreeKestString(psz);
    } else if (eType == KFT_BINARY) {
        unsigned char* pb = const_cast<unsigned char*>(pField->pbValue);
        FreeKestBinary(pb);
    }
    AfxFreeMemory(pField);
    pField = nullptr;
    return KRC_OK;
}
