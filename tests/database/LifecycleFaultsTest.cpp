// Allocation and release faults of the database object: the factories, the
// containers and the field templates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultGuard.h"
#include "FaultSweep.h"
#include "LifecycleTestUtil.h"
#include "LogCapture.h"
#include "afxfault.h"
#include "kvUtil.h"

namespace {

// Inner functions log before the factory does, so the outcome of a failed run lists the factory's
// message last.
const std::string kFactoryLowMemory = "AllocCKTranDB : Low memory. Unable to allocate required memory\n";
const std::string kFactoryUnknown = "AllocCKTranDB : Unknown error\n";
const std::string kKdbLowMemory = "AllocKDB : Low memory. Unable to allocate required memory\n";
const std::string kMapLowMemory = "AllocFieldTemplateMap : Low memory. Unable to allocate required memory\n";
const std::string kMapUnknown = "AllocFieldTemplateMap : Unknown error\n";
const std::string kIncludedLowMemory = "CKTranDB::BuildIncludedList - Low memory. Unable to allocate required memory\n";
const std::string kExcludedLowMemory = "CKTranDB::BuildExcludedList - Low memory. Unable to allocate required memory\n";

// Every way a factory run can end under one injected fault.
const FaultOutcome kNoObject = {KRC_ERROR, KERR_LOW_MEMORY, {kFactoryLowMemory}};
const FaultOutcome kNoContainers = {KRC_ERROR, KERR_LOW_MEMORY, {kKdbLowMemory, kFactoryLowMemory}};
const FaultOutcome kNoMap = {KRC_ERROR, KERR_LOW_MEMORY, {kMapLowMemory, kFactoryLowMemory}};
// A map that failed for another reason than memory is not reported as low
// memory by the factory either.
const FaultOutcome kNoMapOther = {KRC_ERROR, KERR_UNKNOWN, {kMapUnknown, kFactoryUnknown}};
// Covers a fault in the database object itself and also one in the containers, because AllocKDB
// passes on a fault other than memory without logging it.
const FaultOutcome kUnknown = {KRC_ERROR, KERR_UNKNOWN, {kFactoryUnknown}};
// The one outcome with KRC_OK: the memory fault is caught while the included set is built and the
// set stays empty, yet the last error code still tells of it. The excluded set is not optional in
// this way; its failure fails the factory.
const FaultOutcome kIncludedEmpty = {KRC_OK, KERR_LOW_MEMORY, {kIncludedLowMemory}};
const FaultOutcome kNoExcluded = {KRC_ERROR, KERR_LOW_MEMORY, {kExcludedLowMemory, kFactoryLowMemory}};

struct FactoryFaultCase {
    const char* pszWhat;
    bool bShared;
    unsigned long dwAppType;
    int bExclusion;
    AFX_FAULT eKind;
    std::vector<FaultOutcome> expected;
};

// A sharing database allocates no map, so kNoMap is not among its outcomes. The excluded set is
// built just when the map is shared and the switch is on, so the first row expects no kNoExcluded.
// With a fault of the other kind no row lists a run that survives, not even for type 20, where a
// memory fault in the included set is survived.
const FactoryFaultCase kFactoryFaults[] = {
    {"own map, memory", false, 0, 1, AFX_FAULT_MEMORY, {kNoObject, kNoContainers, kNoMap}},
    {"own map, type 20, memory", false, 20, 0, AFX_FAULT_MEMORY, {kNoObject, kNoContainers, kNoMap, kIncludedEmpty}},
    {"own map, other fault", false, 0, 0, AFX_FAULT_OTHER, {kUnknown, kNoMapOther}},
    {"own map, type 20, other fault", false, 20, 0, AFX_FAULT_OTHER, {kUnknown, kNoMapOther}},
    {"shared map, switch off, memory", true, 0, 0, AFX_FAULT_MEMORY, {kNoObject, kNoContainers}},
    {"shared map, switch on, memory", true, 0, 1, AFX_FAULT_MEMORY, {kNoObject, kNoContainers, kNoExcluded}},
    {"shared map, type 20, switch on, memory", true, 20, 1, AFX_FAULT_MEMORY,
     {kNoObject, kNoContainers, kNoExcluded, kIncludedEmpty}},
    {"shared map, type 20, switch on, other fault", true, 20, 1, AFX_FAULT_OTHER, {kUnknown}},
};

// A database is handed out whole or not at all: a failed run leaves the
// out-parameter alone and nothing behind (the leak checker sees the rest),
// also when the sharing database's excluded set cannot be built; a run that
// survives a caught fault (the included set) gives a working database whose
// failed code set is empty.
TEST(LifecycleFactoryFaults, EveryAllocationFailureIsReportedAndCleanedUp)
{
    // The sharing runs borrow this database's field map, so it has to outlive them all.
    CKTranDB owner(0, 0);
    owner.Open();
    ASSERT_EQ(owner.AddField("a", "A", KFT_STRING, KFF_NO_COMPARE | 100, 0), KRC_OK);
    ASSERT_EQ(owner.AddField("b", "B", KFT_STRING, KFF_NO_COMPARE | 101, 0), KRC_OK);

    for (const FactoryFaultCase& c : kFactoryFaults) {
        SCOPED_TRACE(c.pszWhat);
        // A value the factory cannot return, so that an untouched out-parameter can be told from a
        // written one.
        CKTranDB* const pPreset = &owner;
        CKTranDB* pDB = pPreset;
        auto fnRun = [&] {
            // A run that succeeds replaces pDB and the check then frees it, so each run starts
            // from the preset again.
            pDB = pPreset;
            return c.bShared ? AllocCKTranDB(pDB, c.dwAppType, DB::FieldMap(owner), c.bExclusion)
                             : AllocCKTranDB(pDB, c.dwAppType, c.bExclusion);
        };
        auto fnAfter = [&](const FaultOutcome& o, bool bHit) {
            if (o.rc != KRC_OK) {
                EXPECT_EQ(pDB, pPreset);
                return;
            }
            ASSERT_NE(pDB, pPreset);
            const bool bIncludedFailed = bHit && o == kIncludedEmpty;
            // Type 20 has one included code. When the caught fault hit the building of that set,
            // the expected size falls from 1 to 0.
            const bool bWantIncluded = c.dwAppType == 20 && !bIncludedFailed;
            EXPECT_EQ(CodesOf(DB::IncludedCodes(*pDB)).size(), bWantIncluded ? 1u : 0u);
            // The switch counts only together with a shared map: the first row turns it on with an
            // own map and still expects no excluded set.
            const bool bWantExcluded = c.bShared && c.bExclusion;
            EXPECT_EQ(DB::ExcludedBuilt(*pDB), bWantExcluded ? 1 : 0);
            EXPECT_EQ(CodesOf(DB::ExcludedCodes(*pDB)).size(), bWantExcluded ? 8u : 0u);
            EXPECT_EQ(FreeCKTranDB(pDB), KRC_OK);
        };
        ExpectOutcomes(SweepAllocFaults(c.eKind, fnRun, fnAfter), c.expected);
    }
}

// The guarded releases of an owning database with two fields, in the order
// the release meets them.
TEST(LifecycleReleaseFaults, EachGuardedReleaseReportsItsFault)
{
    const std::string kKdb = "FreeKDB : Trying to delete invalid pointer\n";
    const std::string kTemplate = "FreeFieldTemplate : Trying to delete invalid pointer\n";
    const std::string kMap = "FreeFieldMap : Trying to delete invalid pointer\n";
    const std::string kDatabase = "FreeCKTranDB : Trying to delete invalid pointer\n";
    struct Case {
        bool bShared;
        std::vector<std::string> expected;   // the message of the n-th release's fault
    };
    // A database with its own map releases three containers, two templates, the map and the
    // object, seven in all. A sharing one leaves the templates and the map to their owner, so four
    // remain.
    const Case cases[] = {
        {false, {kKdb, kKdb, kKdb, kTemplate, kTemplate, kMap, kDatabase}},
        {true, {kKdb, kKdb, kKdb, kDatabase}},
    };
    CKTranDB owner(0, 0);
    owner.Open();
    ASSERT_EQ(owner.AddField("a", "A", KFT_STRING, 0, 0), KRC_OK);
    ASSERT_EQ(owner.AddField("b", "B", KFT_STRING, 0, 0), KRC_OK);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.bShared ? "shared" : "own");
        FaultGuard guard;
        std::vector<std::string> seen;
        // Each round builds a new database and faults the next release, until a round gets through
        // without a hit: at n = 7 for an own map and n = 4 for a shared one. The bound of 100 just
        // keeps a failing run from looping on.
        for (long n = 0; n < 100; ++n) {
            CKTranDB* pDB = nullptr;
            if (c.bShared) {
                ASSERT_EQ(AllocCKTranDB(pDB, 0, DB::FieldMap(owner), 0), KRC_OK);
            } else {
                ASSERT_EQ(AllocCKTranDB(pDB, 0, 0), KRC_OK);
                pDB->Open();
                ASSERT_EQ(pDB->AddField("a", "A", KFT_STRING, 0, 0), KRC_OK);
                // The null name puts a template without a name string on the release path too; it
                // still counts as one guarded release.
                ASSERT_EQ(pDB->AddField("b", nullptr, KFT_STRING, 0, 0), KRC_OK);
            }
            LogCapture log;
            SetLastKestError(0);
            AfxFaultArmRelease(n);
            const KRETURNCODE rc = FreeCKTranDB(pDB);
            AfxFaultDisarm();
            EXPECT_EQ(pDB, nullptr);
            if (AfxFaultHits() == 0) {
                EXPECT_EQ(rc, KRC_OK);
                EXPECT_TRUE(log.Entries().empty());
                break;
            }
            // Only the database's own release fault reaches its result.
            const std::vector<std::string> messages = log.Texts(1);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(rc, messages[0] == kDatabase ? KRC_ERROR : KRC_OK) << n;
            // The last error is set for an inner fault too, so KRC_OK from FreeCKTranDB can come
            // with KERR_BAD_POINTER.
            EXPECT_EQ(GetLastKestError(), KERR_BAD_POINTER);
            seen.push_back(messages[0]);
        }
        EXPECT_EQ(seen, c.expected);
    }
    // The sharing databases came and went without touching the owner's two fields.
    EXPECT_EQ(owner.GetFieldCount(), 2);
}

TEST(LifecycleReleaseFaults, FreeKDBReleasesAllThreeContainersWhenOneFaults)
{
    // Releases 0, 1 and 2 are the three containers. Whichever faults, the others must still be
    // released and all three members nulled, or the destructor of db would meet stale pointers.
    for (long n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        FaultGuard guard;
        CKTranDB db(0, 0);
        PutRecord(db, "r1");
        LogCapture log;
        AfxFaultArmRelease(n);
        EXPECT_EQ(DB::FreeKDB(db), KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), KERR_BAD_POINTER);
        EXPECT_EQ(log.Texts(1), std::vector<std::string>{"FreeKDB : Trying to delete invalid pointer\n"});
        EXPECT_EQ(DB::RecordList(db), nullptr);
        EXPECT_EQ(DB::SortedList(db), nullptr);
        EXPECT_EQ(DB::RecordIdMap(db), nullptr);
    }
}

TEST(LifecycleReleaseFaults, FreeFieldMapReleasesTheTemplatesWhenTheMapFaults)
{
    FaultGuard guard;
    CKTranDB db(0, 0);
    db.Open();
    ASSERT_EQ(db.AddField("a", "A", KFT_STRING, 0, 0), KRC_OK);
    ASSERT_EQ(db.AddField("b", "B", KFT_STRING, 0, 0), KRC_OK);
    LogCapture log;
    AfxFaultArmRelease(2);   // past the two templates
    EXPECT_EQ(DB::FreeFieldMap(db), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_BAD_POINTER);
    EXPECT_EQ(log.Texts(1), std::vector<std::string>{"FreeFieldMap : Trying to delete invalid pointer\n"});
    // The null member keeps the destructor from releasing the map again, and GetFieldCount answers
    // 0 for it.
    EXPECT_EQ(DB::FieldMap(db), nullptr);
    EXPECT_EQ(db.GetFieldCount(), 0);
}

TEST(LifecycleTemplates, NewTemplateHasNoNameAndNoSlot)
{
    CKTranDB db(0, 0);
    tagKTRANFIELDTEMPLATE* pTemplate = nullptr;
    ASSERT_EQ(DB::AllocFieldTemplate(db, pTemplate), KRC_OK);
    ASSERT_NE(pTemplate, nullptr);
    EXPECT_EQ(pTemplate->pszName, nullptr);
    // Field indexes start at 0, so -1 cannot be taken for a real slot.
    EXPECT_EQ(pTemplate->nIndex, -1);
    // FreeFieldTemplate releases the name along with the template, so the name is made with
    // AllocKestString.
    ASSERT_EQ(AllocKestString(pTemplate->pszName, "owned by the template"), KRC_OK);
    EXPECT_EQ(DB::FreeFieldTemplate(db, pTemplate), KRC_OK);
    EXPECT_EQ(pTemplate, nullptr);
}

TEST(LifecycleTemplates, AllocationFaultLeavesTheOutParameterAlone)
{
    struct Case {
        AFX_FAULT eKind;
        unsigned nCode;
        const char* pszMessage;
    };
    const Case cases[] = {
        {AFX_FAULT_MEMORY, KERR_LOW_MEMORY, "AllocFieldTemplate : Low memory. Unable to allocate required memory\n"},
        {AFX_FAULT_OTHER, KERR_UNKNOWN, "AllocFieldTemplate : Unknown error\n"},
    };
    CKTranDB db(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eKind);
        FaultGuard guard;
        LogCapture log;
        // The address of this local shows whether a failed call wrote to the out-parameter.
        tagKTRANFIELDTEMPLATE preset{};
        tagKTRANFIELDTEMPLATE* pTemplate = &preset;
        AfxFaultArmOnce(0, c.eKind);
        EXPECT_EQ(DB::AllocFieldTemplate(db, pTemplate), KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), c.nCode);
        EXPECT_EQ(pTemplate, &preset);
        EXPECT_EQ(log.Texts(1), std::vector<std::string>{c.pszMessage});
    }
}

TEST(LifecycleTemplates, ReleaseFaultStillReleasesTheNameAndNullsThePointer)
{
    FaultGuard guard;
    CKTranDB db(0, 0);
    tagKTRANFIELDTEMPLATE* pTemplate = nullptr;
    ASSERT_EQ(DB::AllocFieldTemplate(db, pTemplate), KRC_OK);
    // With a name in place, the leak checker would notice if a fault in the template's release
    // skipped it.
    ASSERT_EQ(AllocKestString(pTemplate->pszName, "a name"), KRC_OK);
    LogCapture log;
    AfxFaultArmRelease(0);
    EXPECT_EQ(DB::FreeFieldTemplate(db, pTemplate), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_BAD_POINTER);
    EXPECT_EQ(pTemplate, nullptr);
    EXPECT_EQ(log.Texts(1), std::vector<std::string>{"FreeFieldTemplate : Trying to delete invalid pointer\n"});
}

// The containers made before a failure stay in their members for the
// caller to release; a fault other than memory goes on to the caller.
TEST(LifecycleContainerFaults, AllocKDBKeepsWhatItMadeBeforeTheFailure)
{
    for (AFX_FAULT eKind : {AFX_FAULT_MEMORY, AFX_FAULT_OTHER}) {
        for (long n = 0; n < 3; ++n) {
            SCOPED_TRACE(std::to_string(eKind) + "/" + std::to_string(n));
            FaultGuard guard;
            CKTranDB db(0, 0);
            // The constructor already made the containers. They are released first so that
            // AllocKDB starts from null members and overwrites nothing that is still owned.
            ASSERT_EQ(DB::FreeKDB(db), KRC_OK);
            LogCapture log;
            // Allocation 0 is the record list, 1 the sorted list and 2 the id map, so with n = 1
            // only the record list is left standing.
            AfxFaultArmOnce(n, eKind);
            if (eKind == AFX_FAULT_MEMORY) {
                EXPECT_EQ(DB::AllocKDB(db), KRC_ERROR);
                EXPECT_EQ(GetLastKestError(), KERR_LOW_MEMORY);
                EXPECT_EQ(log.Texts(1), std::vector<std::string>{kKdbLowMemory});
            } else {
                // AllocKDB turns just a memory fault into a return code. Here the exception must
                // come out of it with nothing logged, and Delete frees the caught MFC exception
                // object.
                bool bRaised = false;
                try {
                    DB::AllocKDB(db);
                } catch (CException* e) {
                    e->Delete();
                    bRaised = true;
                }
                EXPECT_TRUE(bRaised);
                EXPECT_TRUE(log.Entries().empty());
            }
            EXPECT_EQ(DB::RecordList(db) != nullptr, n > 0);
            EXPECT_EQ(DB::SortedList(db) != nullptr, n > 1);
            EXPECT_EQ(DB::RecordIdMap(db), nullptr);
            // The destructor releases whatever is there.
        }
    }
}

TEST(LifecycleContainerFaults, AllocFieldMapLeavesTheMemberNull)
{
    struct Case {
        AFX_FAULT eKind;
        unsigned nCode;
        std::string strMessage;
    };
    const Case cases[] = {{AFX_FAULT_MEMORY, KERR_LOW_MEMORY, kMapLowMemory},
                          {AFX_FAULT_OTHER, KERR_UNKNOWN, kMapUnknown}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eKind);
        FaultGuard guard;
        CKTranDB db(0, 0);
        // The constructor's own map goes first, or the new one would replace it and leak it.
        ASSERT_EQ(DB::FreeFieldMap(db), KRC_OK);
        LogCapture log;
        AfxFaultArmOnce(0, c.eKind);
        // Unlike AllocKDB, this function catches both kinds of fault and reports each by its
        // return code, so no exception has to be caught here.
        EXPECT_EQ(DB::AllocFieldMap(db), KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), c.nCode);
        EXPECT_EQ(DB::FieldMap(db), nullptr);
        EXPECT_EQ(log.Texts(1), std::vector<std::string>{c.strMessage});
    }
}

}  // namespace
