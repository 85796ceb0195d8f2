// Load and unload of the module: it registers itself with the class library
// as an extension module when the process loads it, and unregisters when
// the process unloads it. Nothing else is global.
#include "afxmodule.h"

namespace {

constexpr unsigned long g_dwProcessDetach = 0;
constexpr unsigned long g_dwProcessAttach = 1;
constexpr unsigned long g_dwThreadAttach = 2;
constexpr unsigned long g_dwThreadDetach = 3;

AFX_EXTENSION_MODULE g_moduleState = {0, nullptr};

void AttachProcess(void* hModule)
{
    // The registration's result is not looked at: loading always succeeds.
    AfxInitExtensionModule(g_moduleState, hModule);
    try {
        // The library chain owns the object (and keeps it reachable) until
        // AfxTermExtensionModule releases it.
        new CDynLinkLibrary(g_moduleState);
    } catch (CException* e) {
        // Without memory the module just stays out of the chain; loading
        // must not fail for a diagnostic list.
        e->Delete();
    }
}

} // namespace

int KTranModuleMain(void* hModule, unsigned long dwReason)
{
    switch (dwReason) {
    case g_dwProcessAttach:
        AttachProcess(hModule);
        break;
    case g_dwProcessDetach:
        AfxTermExtensionModule(g_moduleState);
        break;
    case g_dwThreadAttach:
    case g_dwThreadDetach:
    default:
        break;
    }
    return 1;
}

namespace {

// The shared library's own handle is not needed by anyone, so the address
// of the module state stands in for it.
__attribute__((constructor)) void OnLoad()
{
    KTranModuleMain(&g_moduleState, g_dwProcessAttach);
}

__attribute__((destructor)) void OnUnload()
{
    KTranModuleMain(&g_moduleState, g_dwProcessDetach);
}

} // namespace
