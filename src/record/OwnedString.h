// The record's owned attribute strings: copies made and released through
// the utility library.
#ifndef KTRAN_RECORD_OWNEDSTRING_H
#define KTRAN_RECORD_OWNEDSTRING_H

#include "KTypes.h"

namespace KRec {

// pszOwned becomes a copy of pszNew (null clears it). The copy is made
// before the old text is released, so pszNew may point into that text; when
// the copy fails the attribute is left empty and the utility library's
// result is returned.
KRETURNCODE ReplaceOwnedString(char*& pszOwned, const char* pszNew);

// pszOut becomes a copy of pszSource (null stays null); raises
// CMemoryException* when the copy fails, for callers that cannot report.
void CopyOwnedString(char*& pszOut, const char* pszSource);

}  // namespace KRec

#endif
