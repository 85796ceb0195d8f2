/*
 * Copies strings into owned pointers; one function reports a failed copy by its result, the other
 * by exception.
 */
#include "OwnedString.h"

#include "afxexcept.h"
#include "kvUtil.h"

namespace KRec {

KRETURNCODE ReplaceOwnedString(char*& pszOwned, const char* pszNew)
{
    char* pszCopy = nullptr;
    const KRETURNCODE rc = AllocKestString(pszCopy, pszNew);
    FreeKestString(pszOwned);
    if (rc != KRC_OK) {
        FreeKestString(pszCopy);
        return rc;
    }
    pszOwned = pszCopy;
    return KRC_OK;
}

void CopyOwnedString(char*& pszOut, const char* pszSource)
{
    // Cleared first, so the old pointer value is overwritten, not released.
    pszOut = nullptr;
    if (AllocKestString(pszOut, pszSource) != KRC_OK)
        AfxThrowMemoryException();
}

}  // namespace KRec
