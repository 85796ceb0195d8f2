#include "kvUtil.h"

// Logging stays off, and no hook is called, until the engine installs one.
int g_bEnableLog = 0;
void (*g_pfnLog)(int nLevel, const char* pszFormat, ...) = nullptr;
