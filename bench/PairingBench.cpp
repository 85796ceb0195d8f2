// Pairing N records of B with their twins among N records of A: every
// record of B asks A's GetMatchingRecord. The timed part is the pairing
// alone (A's first match builds its index, so that is included); loading
// is not. Each case also runs the bare hash join over the same data and
// reports its own time against it (ratio_to_hash_join), and the time per
// query of B (ns_per_query).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchTiming.h"
#include "ContactsData.h"
#include "TestAccess.h"

namespace {

using benchtiming::Clock;
using benchtiming::SecondsSince;

// The data of one size, kept from case to case (making it is slower than
// pairing it): the raw contacts for the baseline and B loaded once.
struct SPairingData {
    int nPerSide = -1;
    contacts::SSides sides;
    CKTranDB* pB = nullptr;
    std::vector<CKTranRec*> bRecords;
    CKTranDB* pOwner = nullptr;   // holds the map both sides share
};

SPairingData& DataOf(int nPerSide)
{
    static SPairingData s_data;
    if (s_data.nPerSide != nPerSide) {
        FreeCKTranDB(s_data.pB);
        FreeCKTranDB(s_data.pOwner);
        s_data.bRecords.clear();
        s_data.sides = contacts::MakeSides(nPerSide);
        s_data.pOwner = contacts::NewDatabase();
        s_data.pB = contacts::NewDatabase(s_data.pOwner);
        contacts::Load(*s_data.pB, s_data.sides.b, &s_data.bRecords);
        s_data.nPerSide = nPerSide;
    }
    return s_data;
}

// bIndexed false: the same pairing answered by the literal scan.
int PairThroughModule(CKTranDB& a, const std::vector<CKTranRec*>& givens, bool bIndexed)
{
    int nPaired = 0;
    for (CKTranRec* pGiven : givens) {
        CKTranRec* pMatch = nullptr;
        const KRETURNCODE rc = bIndexed ? a.GetMatchingRecord(pGiven, pMatch)
                                        : CKTranDBTestAccess::ScanForMatch(a, pGiven, pMatch);
        nPaired += rc == KRC_OK ? 1 : 0;
    }
    return nPaired;
}

void RunPairing(benchmark::State& state, bool bIndexed)
{
    const int nPerSide = static_cast<int>(state.range(0));
    SPairingData& data = DataOf(nPerSide);
    int nBaselinePaired = 0;
    const double dBaseline =
        benchtiming::BestOfThree([&] { return contacts::HashJoin(data.sides.a, data.sides.b); }, nBaselinePaired);
    int nPaired = 0;
    // A fresh A each time, so that each pairing builds its index.
    const double dTotal = benchtiming::TimeOnFreshDatabases(
        state,
        [&] {
            CKTranDB* pA = contacts::NewDatabase(data.pOwner);
            contacts::Load(*pA, data.sides.a);
            return pA;
        },
        [&](CKTranDB& a) { return PairThroughModule(a, data.bRecords, bIndexed); }, nPaired);
    if (nPaired != nBaselinePaired)
        state.SkipWithError("the module and the hash join paired differently");
    state.counters["paired"] = nPaired;
    benchtiming::ReportAgainstHashJoin(state, dTotal, nPerSide, dBaseline);
}

void BM_Pair_Index(benchmark::State& state)
{
    RunPairing(state, true);
}

void BM_Pair_HashJoinBaseline(benchmark::State& state)
{
    const contacts::SSides& sides = DataOf(static_cast<int>(state.range(0))).sides;
    int nPaired = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        nPaired = contacts::HashJoin(sides.a, sides.b);
        state.SetIterationTime(SecondsSince(start));
    }
    state.counters["paired"] = nPaired;
    state.counters["ns_per_query"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}

void BM_Pair_Scan(benchmark::State& state)
{
    RunPairing(state, false);
}

}  // namespace

BENCHMARK(BM_Pair_Index)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Arg(300000)->Iterations(3);
BENCHMARK(BM_Pair_Index)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(1000000)->Iterations(1);
BENCHMARK(BM_Pair_HashJoinBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Arg(300000)->Arg(1000000)->Iterations(3);
// The scan is quadratic: beyond ten thousand per side it takes minutes.
BENCHMARK(BM_Pair_Scan)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(3000)->Iterations(3);
BENCHMARK(BM_Pair_Scan)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(10000)->Iterations(1);
