// The two string comparisons of the module. Both work on bytes: the exact
// one is byte-for-byte equality; the case-insensitive one folds the ASCII
// letters A-Z to a-z and compares every other byte (those above 0x7F
// included) exactly. A null string equals only another null string.
#ifndef KTRAN_KSTRCMP_H
#define KTRAN_KSTRCMP_H

int KStrEqual(const char* pszA, const char* pszB);
int KStrEqualNoCase(const char* pszA, const char* pszB);

#endif
