// How the status-ordered walk's date sort grows with the number of records.
// The records have few distinct dates and times, so most keys are equal:
// the case where the order of equal keys takes real work. The _NaN cases
// give one record in kNaNEvery a key that compares with nothing (a date of
// minus infinity, whose moment is not a number); those records keep their
// places and the others are sorted around them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "KTranDB.h"
#include "database/ExchangeOrder.h"

namespace {

constexpr int kDistinctDays = 16;
constexpr int kDistinctTimes = 4;
constexpr unsigned kNaNEvery = 64;

double RandomDay(std::mt19937& rng, bool bWithNaN)
{
    if (bWithNaN && rng() % kNaNEvery == 0)
        return -std::numeric_limits<double>::infinity();
    return 45000.0 + static_cast<double>(rng() % kDistinctDays);
}

void AddRecord(CKTranDB& db, std::mt19937& rng, bool bWithNaN)
{
    CKTranRec* pRecord = nullptr;
    db.AddNew(pRecord);
    pRecord->SetRecordStatus(static_cast<KRECORDSTATUS>(1 + rng() % 4));
    pRecord->SetField("Date", COleDateTime(RandomDay(rng, bWithNaN)), KFT_DATE);
    pRecord->SetField("Time", COleDateTime(static_cast<double>(rng() % kDistinctTimes) / 8.0), KFT_TIME);
}

CKTranDB* BuildDatabase(int nRecords, bool bWithNaN)
{
    CKTranDB* pDB = nullptr;
    AllocCKTranDB(pDB, 2, 0);
    pDB->Open();
    pDB->AddField("Date", "Date", KFT_DATE, 8, 1);
    pDB->AddField("Time", "Time", KFT_TIME, 9, 2);
    std::mt19937 rng(42);
    for (int i = 0; i < nRecords; ++i)
        AddRecord(*pDB, rng, bWithNaN);
    return pDB;
}

// Building a million records takes longer than sorting them, and the
// benchmark calls each case more than once: keep the last database built.
CKTranDB* DatabaseOf(int nRecords, bool bWithNaN)
{
    static CKTranDB* s_pDB = nullptr;
    static int s_nRecords = -1;
    static bool s_bWithNaN = false;
    if (s_nRecords != nRecords || s_bWithNaN != bWithNaN) {
        FreeCKTranDB(s_pDB);
        s_pDB = BuildDatabase(nRecords, bWithNaN);
        s_nRecords = nRecords;
        s_bWithNaN = bWithNaN;
    }
    return s_pDB;
}

void RunStatusSortLoop(benchmark::State& state, bool bWithNaN)
{
    CKTranDB* pDB = DatabaseOf(static_cast<int>(state.range(0)), bWithNaN);
    for (auto _ : state) {
        pDB->BeginRecStatusSortLoop(1);
        pDB->EndRecStatusSortLoop();
    }
    state.SetComplexityN(state.range(0));
}

void BM_StatusSortLoop(benchmark::State& state)
{
    RunStatusSortLoop(state, false);
}

void BM_StatusSortLoop_NaN(benchmark::State& state)
{
    RunStatusSortLoop(state, true);
}

std::vector<double> RandomKeys(int nCount, bool bWithNaN)
{
    std::mt19937 rng(7);
    std::vector<double> adKeys(static_cast<size_t>(nCount));
    for (double& d : adKeys) {
        d = static_cast<double>(rng() % (kDistinctDays * kDistinctTimes));
        if (bWithNaN && rng() % kNaNEvery == 0)
            d = std::numeric_limits<double>::quiet_NaN();
    }
    return adKeys;
}

void RunExchangeSortOrder(benchmark::State& state, bool bWithNaN)
{
    const int nCount = static_cast<int>(state.range(0));
    const std::vector<double> adKeys = RandomKeys(nCount, bWithNaN);
    std::vector<int> anOrder(static_cast<size_t>(nCount));
    for (auto _ : state) {
        KExchangeSortOrder(adKeys.data(), nCount, anOrder.data());
        benchmark::DoNotOptimize(anOrder.data());
    }
    state.SetComplexityN(state.range(0));
}

void BM_ExchangeSortOrder(benchmark::State& state)
{
    RunExchangeSortOrder(state, false);
}

void BM_ExchangeSortOrder_NaN(benchmark::State& state)
{
    RunExchangeSortOrder(state, true);
}

void SortSizes(benchmark::internal::Benchmark* pBench)
{
    pBench->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
}

BENCHMARK(BM_StatusSortLoop)->Apply(SortSizes);
BENCHMARK(BM_StatusSortLoop_NaN)->Apply(SortSizes);
BENCHMARK(BM_ExchangeSortOrder)->Apply(SortSizes);
BENCHMARK(BM_ExchangeSortOrder_NaN)->Apply(SortSizes);

}  // namespace

BENCHMARK_MAIN();
