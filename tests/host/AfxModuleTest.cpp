// Extension-module registration: the loaded module is in the chain, and a
// module's libraries leave the chain when it is unregistered.
#include <gtest/gtest.h>

#include "afxmodule.h"

// The module's load/unload entry point; reasons 0 process detach,
// 1 process attach, 2 thread attach, 3 thread detach.
int KTranModuleMain(void* hModule, unsigned long dwReason);

namespace {

TEST(AfxModule, TheLoadedModuleIsRegistered)
{
    EXPECT_GE(AfxGetDynLinkLibraryCount(), 1);
}

TEST(AfxModule, TerminatingAModuleReleasesOnlyItsLibraries)
{
    int nBefore = AfxGetDynLinkLibraryCount();
    AFX_EXTENSION_MODULE stateA = {0, nullptr};
    AFX_EXTENSION_MODULE stateB = {0, nullptr};
    EXPECT_NE(AfxInitExtensionModule(stateA, &stateA), 0);
    EXPECT_NE(AfxInitExtensionModule(stateB, &stateB), 0);
    EXPECT_TRUE(stateA.bInitialized);
    EXPECT_EQ(stateA.hModule, &stateA);

    new CDynLinkLibrary(stateA);
    CDynLinkLibrary* pB = new CDynLinkLibrary(stateB);
    new CDynLinkLibrary(stateA);
    EXPECT_EQ(AfxGetDynLinkLibraryCount(), nBefore + 3);

    AfxTermExtensionModule(stateA);   // the memory checker sees any left over
    EXPECT_FALSE(stateA.bInitialized);
    EXPECT_EQ(AfxGetDynLinkLibraryCount(), nBefore + 1);
    EXPECT_EQ(pB->m_pModule, &stateB);

    delete pB;   // a library may also leave on its own
    EXPECT_EQ(AfxGetDynLinkLibraryCount(), nBefore);
    AfxTermExtensionModule(stateB);
    EXPECT_EQ(AfxGetDynLinkLibraryCount(), nBefore);
}

TEST(AfxModule, EntryPointRegistersOnProcessAttachOnly)
{
    int nLoaded = AfxGetDynLinkLibraryCount();
    struct Step {
        unsigned long dwReason;
        int nCountAfter;
    };
    const Step aSteps[] = {
        {2, nLoaded},       // thread attach: nothing
        {3, nLoaded},       // thread detach: nothing
        {0, nLoaded - 1},   // process detach unregisters the module
        {1, nLoaded},       // process attach registers it again
    };
    for (const Step& s : aSteps) {
        SCOPED_TRACE(s.dwReason);
        EXPECT_EQ(KTranModuleMain(nullptr, s.dwReason), 1) << "loading always reports success";
        EXPECT_EQ(AfxGetDynLinkLibraryCount(), s.nCountAfter);
    }
}

} // namespace
