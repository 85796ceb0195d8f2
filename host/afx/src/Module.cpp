// Registration of extension modules: one chain of CDynLinkLibrary objects
// for the whole process, newest first.
#include "afxmodule.h"

namespace {

// Linked through m_pNextDLL; constructors add at this end and destructors take out.
CDynLinkLibrary* g_pFirstDLL = nullptr;

void Unchain(CDynLinkLibrary* pDLL)
{
    // ppLink addresses the link that leads to the current object, so the head is removed like any
    // other. An object not in the chain changes nothing.
    for (CDynLinkLibrary** ppLink = &g_pFirstDLL; *ppLink != nullptr;
         ppLink = &(*ppLink)->m_pNextDLL) {
        if (*ppLink == pDLL) {
            *ppLink = pDLL->m_pNextDLL;
            pDLL->m_pNextDLL = nullptr;
            return;
        }
    }
}

} // namespace

int AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, void* hModule)
{
    state.hModule = hModule;
    state.bInitialized = 1;
    return 1;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state)
{
    CDynLinkLibrary* pDLL = g_pFirstDLL;
    while (pDLL != nullptr) {
        // Read before the delete, which clears this link and frees the object.
        CDynLinkLibrary* pNext = pDLL->m_pNextDLL;
        // Every object made for this state is deleted, so each must have been created with new.
        if (pDLL->m_pModule == &state)
            delete pDLL;   // the destructor takes it out of the chain
        pDLL = pNext;
    }
    state.bInitialized = 0;
}

// Keeps the address of state, by which AfxTermExtensionModule later finds the object.
CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state)
    : m_pModule(&state), m_pNextDLL(g_pFirstDLL)
{
    g_pFirstDLL = this;
}

CDynLinkLibrary::~CDynLinkLibrary()
{
    Unchain(this);
}

int AfxGetDynLinkLibraryCount()
{
    int nCount = 0;
    for (const CDynLinkLibrary* pDLL = g_pFirstDLL; pDLL != nullptr; pDLL = pDLL->m_pNextDLL)
        ++nCount;
    return nCount;
}
