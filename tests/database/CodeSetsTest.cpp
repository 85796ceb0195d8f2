// The excluded and included code sets that select the fields of a match.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "FaultGuard.h"
#include "FaultSweep.h"
#include "LifecycleTestUtil.h"
#include "LogCapture.h"
#include "afxfault.h"
#include "kvUtil.h"

namespace {

const std::string kExcludedLowMemory = "CKTranDB::BuildExcludedList - Low memory. Unable to allocate required memory\n";
const std::string kIncludedLowMemory = "CKTranDB::BuildIncludedList - Low memory. Unable to allocate required memory\n";

// A schema whose flagged codes are 100 (three times, once with bits above
// the code), 711, 2 (already fixed) and 301 (the mandatory bit is part of the
// code); 101 is not flagged.
class CodeSetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_owner.Open();
        const struct {
            const char* pszId;
            unsigned long dwFlags;
        } fields[] = {{"nc100", KFF_NO_COMPARE | 100},
                      {"nc711", KFF_NO_COMPARE | 711},
                      {"plain101", 101},
                      {"again100", KFF_NO_COMPARE | KFF_DEFAULT_FILTER | 100},
                      {"high100", KFF_NO_COMPARE | 0x00010000 | 100},
                      {"nc2", KFF_NO_COMPARE | 2},
                      {"nc301", KFF_NO_COMPARE | KFF_MANDATORY | 300}};
        for (const auto& f : fields)
            ASSERT_EQ(m_owner.AddField(f.pszId, f.pszId, KFT_STRING, f.dwFlags, 0), KRC_OK);
    }

    static std::set<unsigned> ExpectedExcluded()
    {
        std::set<unsigned> codes = FixedExcludedCodes();
        codes.insert({100, 301});
        return codes;
    }
    CMapStringToPtr* OwnerMap() { return DB::FieldMap(m_owner); }

    CKTranDB m_owner{0, 0};
};

struct ConstructionCase {
    bool bShared;
    unsigned long dwAppType;
    int bExclusion;
};

const ConstructionCase kConstructions[] = {
    {false, 0, 0}, {false, 0, 1}, {false, 20, 1}, {false, 2, 1},
    {true, 0, 0},  {true, 0, 1},  {true, 20, 0},  {true, 20, 1}, {true, 3, 7},
};

// Only the sharing database with the switch on knows its schema at
// construction; the owning one builds its excluded set at the first match.
TEST_F(CodeSetsTest, SetsRightAfterConstruction)
{
    for (const ConstructionCase& c : kConstructions) {
        SCOPED_TRACE(std::string(c.bShared ? "shared" : "own") + ", type " + std::to_string(c.dwAppType) +
                     ", switch " + std::to_string(c.bExclusion));
        CKTranDB* pDB = nullptr;
        if (c.bShared)
            ASSERT_EQ(AllocCKTranDB(pDB, c.dwAppType, OwnerMap(), c.bExclusion), KRC_OK);
        else
            ASSERT_EQ(AllocCKTranDB(pDB, c.dwAppType, c.bExclusion), KRC_OK);
        const bool bBuilt = c.bShared && c.bExclusion != 0;
        EXPECT_EQ(CodesOf(DB::IncludedCodes(*pDB)), c.dwAppType == 20 ? std::set<unsigned>{711} : std::set<unsigned>{});
        EXPECT_EQ(DB::ExcludedBuilt(*pDB), bBuilt ? 1 : 0);
        EXPECT_EQ(CodesOf(DB::ExcludedCodes(*pDB)), bBuilt ? ExpectedExcluded() : std::set<unsigned>{});
        EXPECT_EQ(DB::ExcludedCodes(*pDB).GetCount(), bBuilt ? 8 : 0);   // each code once
        FreeCKTranDB(pDB);
    }
}

TEST(CodeSetsEmptySchema, ExcludedSetHoldsTheFixedCodesOnly)
{
    CKTranDB db(0, 1);
    EXPECT_EQ(DB::BuildExcludedList(db), KRC_OK);
    EXPECT_EQ(DB::ExcludedBuilt(db), 1);
    EXPECT_EQ(CodesOf(DB::ExcludedCodes(db)), FixedExcludedCodes());
}

TEST_F(CodeSetsTest, OwnSchemaIsReadWhenTheSetIsBuilt)
{
    EXPECT_EQ(DB::BuildExcludedList(m_owner), KRC_OK);
    EXPECT_EQ(CodesOf(DB::ExcludedCodes(m_owner)), ExpectedExcluded());
}

TEST_F(CodeSetsTest, FieldDefinedAfterTheBuildDoesNotEnter)
{
    CKTranDB shared(0, OwnerMap(), 1);
    ASSERT_EQ(DB::BuildExcludedList(m_owner), KRC_OK);
    ASSERT_EQ(m_owner.AddField("late", "Late", KFT_STRING, KFF_NO_COMPARE | 400, 0), KRC_OK);
    EXPECT_EQ(CodesOf(DB::ExcludedCodes(m_owner)), ExpectedExcluded());
    EXPECT_EQ(CodesOf(DB::ExcludedCodes(shared)), ExpectedExcluded());
}

// A partial set would let fields into the comparison that must stay out:
// every failed build leaves the set empty and unbuilt, for the next match
// to build again.
TEST_F(CodeSetsTest, ExcludedBuildOutOfMemoryLeavesNoPartialSet)
{
    const std::vector<FaultOutcome> seen = SweepAllocFaults(
        AFX_FAULT_MEMORY, [&] { return DB::BuildExcludedList(m_owner); },
        [&](const FaultOutcome&, bool bHit) {
            EXPECT_EQ(DB::ExcludedBuilt(m_owner), bHit ? 0 : 1);
            EXPECT_EQ(CodesOf(DB::ExcludedCodes(m_owner)), bHit ? std::set<unsigned>{} : ExpectedExcluded());
        });
    EXPECT_GE(seen.size(), 2u);   // fixed codes and schema codes both need memory
    ExpectOutcomes(seen, {{KRC_ERROR, KERR_LOW_MEMORY, {kExcludedLowMemory}}});
}

TEST_F(CodeSetsTest, ExcludedBuildPassesOtherFaultsOnWithoutPartialSet)
{
    for (long n : {0L, 3L}) {
        SCOPED_TRACE(n);
        FaultGuard guard;
        LogCapture log;
        bool bRaised = false;
        AfxFaultArmOnce(n, AFX_FAULT_OTHER);
        try {
            DB::BuildExcludedList(m_owner);
        } catch (CException* e) {
            e->Delete();
            bRaised = true;
        }
        EXPECT_TRUE(bRaised);
        EXPECT_EQ(DB::ExcludedBuilt(m_owner), 0);
        EXPECT_EQ(DB::ExcludedCodes(m_owner).GetCount(), 0);
        EXPECT_TRUE(log.Entries().empty());
    }
}

// An empty included set restricts nothing, which is what a failed insertion
// leaves.
TEST(CodeSetsIncluded, OutOfMemoryLeavesTheSetEmpty)
{
    CKTranDB db(0, 0);
    const std::vector<FaultOutcome> seen = SweepAllocFaults(
        AFX_FAULT_MEMORY, [&] { return DB::BuildIncludedList(db); },
        [&](const FaultOutcome&, bool bHit) {
            EXPECT_EQ(CodesOf(DB::IncludedCodes(db)), bHit ? std::set<unsigned>{} : std::set<unsigned>{711});
        });
    ExpectOutcomes(seen, {{KRC_ERROR, KERR_LOW_MEMORY, {kIncludedLowMemory}}});
}

}  // namespace
