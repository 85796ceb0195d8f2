// The record-id index on its own: N new ids entered the way AddNew enters
// them (a Lookup that misses, then SetAt), and then every id looked up in
// an order unrelated to insertion, as pairing looks up the other side's
// ids. Each case is set against std::unordered_map<std::string, void*>
// doing the same work in the same process (baseline_ms, ratio).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchTiming.h"
#include "afxcoll.h"

namespace {

using benchtiming::Clock;
using benchtiming::SecondsSince;

struct SIds {
    int nIds = -1;
    std::vector<std::string> inserted;   // insertion order
    std::vector<const char*> shuffled;   // the same ids, for the lookups
};

const SIds& IdsOf(int nIds)
{
    static SIds s_ids;
    if (s_ids.nIds != nIds) {
        s_ids.inserted.clear();
        for (int i = 1; i <= nIds; ++i)
            s_ids.inserted.push_back("a" + std::to_string(i));
        s_ids.shuffled.clear();
        for (const std::string& strId : s_ids.inserted)
            s_ids.shuffled.push_back(strId.c_str());
        std::shuffle(s_ids.shuffled.begin(), s_ids.shuffled.end(), std::mt19937(7));
        s_ids.nIds = nIds;
    }
    return s_ids;
}

void* ValueOf(int i)
{
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(i) + 1);
}

// The two index phases timed apart; both answer how many lookups hit, so
// that the module and the baseline can be checked to do the same work.
struct SPhases {
    double dInsert = 0.0;
    double dLookup = 0.0;
    int nInsertHits = 0;
    int nLookupHits = 0;
};

SPhases RunMap(const SIds& ids)
{
    SPhases phases;
    CMapStringToPtr map(10);
    Clock::time_point start = Clock::now();
    for (int i = 0; i < ids.nIds; ++i) {
        const char* pszId = ids.inserted[i].c_str();
        void* pExisting = nullptr;
        if (map.Lookup(pszId, pExisting)) {
            ++phases.nInsertHits;
            continue;
        }
        map.SetAt(pszId, ValueOf(i));
    }
    phases.dInsert = SecondsSince(start);
    start = Clock::now();
    for (const char* pszId : ids.shuffled) {
        void* pValue = nullptr;
        phases.nLookupHits += map.Lookup(pszId, pValue);
        benchmark::DoNotOptimize(pValue);
    }
    phases.dLookup = SecondsSince(start);
    return phases;
}

SPhases RunBaseline(const SIds& ids)
{
    SPhases phases;
    std::unordered_map<std::string, void*> map;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < ids.nIds; ++i) {
        const std::string& strId = ids.inserted[i];
        if (map.find(strId) != map.end()) {
            ++phases.nInsertHits;
            continue;
        }
        map.emplace(strId, ValueOf(i));
    }
    phases.dInsert = SecondsSince(start);
    start = Clock::now();
    for (const char* pszId : ids.shuffled) {
        // The index is asked with the caller's text; the baseline pays for
        // making a key of it, as any std::string-keyed index would.
        const auto it = map.find(pszId);
        phases.nLookupHits += it != map.end();
        benchmark::DoNotOptimize(it);
    }
    phases.dLookup = SecondsSince(start);
    return phases;
}

SPhases BestBaseline(const SIds& ids)
{
    SPhases best = RunBaseline(ids);
    for (int i = 0; i < 2; ++i) {
        const SPhases next = RunBaseline(ids);
        best.dInsert = std::min(best.dInsert, next.dInsert);
        best.dLookup = std::min(best.dLookup, next.dLookup);
    }
    return best;
}

// bInsert picks the phase this case reports.
void RunCase(benchmark::State& state, bool bInsert)
{
    const SIds& ids = IdsOf(static_cast<int>(state.range(0)));
    const SPhases baseline = BestBaseline(ids);
    double dTotal = 0.0;
    SPhases last;
    for (auto _ : state) {
        last = RunMap(ids);
        const double dSeconds = bInsert ? last.dInsert : last.dLookup;
        state.SetIterationTime(dSeconds);
        dTotal += dSeconds;
    }
    if (last.nInsertHits != baseline.nInsertHits || last.nLookupHits != baseline.nLookupHits)
        state.SkipWithError("the map and the baseline answered differently");
    const double dMean = dTotal / static_cast<double>(state.iterations());
    const double dBaseline = bInsert ? baseline.dInsert : baseline.dLookup;
    state.counters["ns_per_id"] = dMean * 1e9 / ids.nIds;
    state.counters["baseline_ms"] = dBaseline * 1e3;
    state.counters["ratio"] = dMean / dBaseline;
}

void BM_IdIndex_Insert(benchmark::State& state)
{
    RunCase(state, true);
}

void BM_IdIndex_Lookup(benchmark::State& state)
{
    RunCase(state, false);
}

}  // namespace

BENCHMARK(BM_IdIndex_Insert)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(5);
BENCHMARK(BM_IdIndex_Lookup)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(5);
