// Registration of extension modules with the host class library.
#ifndef KTRAN_AFXMODULE_H
#define KTRAN_AFXMODULE_H

#include "KExport.h"
#include "afxmem.h"

struct AFX_EXTENSION_MODULE {
    int bInitialized;
    void* hModule;
};

// Marks the module as initialised; returns nonzero.
KTRANDB_EXPORT int AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, void* hModule);
// Unregisters the module and releases its CDynLinkLibrary objects.
KTRANDB_EXPORT void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state);

// One object per loaded extension module, in the class library's chain of
// libraries until the module is unregistered.
class KTRANDB_EXPORT CDynLinkLibrary {
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state);
    virtual ~CDynLinkLibrary();
    AFX_DECLARE_ALLOCATOR()
    AFX_EXTENSION_MODULE* m_pModule;
    CDynLinkLibrary* m_pNextDLL;

    CDynLinkLibrary(const CDynLinkLibrary&) = delete;
    CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;
};

// Number of CDynLinkLibrary objects in the chain (for diagnostics).
KTRANDB_EXPORT int AfxGetDynLinkLibraryCount();

#endif
