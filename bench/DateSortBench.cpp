// How the status-ordered walk's date sort grows with the number of records.
// The records have few distinct dates and times, so most keys are equal:
// the case where the order of equal keys takes real work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "KTranDB.h"
#include "database/ExchangeOrder.h"

namespace {

constexpr int kDistinctDays = 16;
constexpr int kDistinctTimes = 4;

void AddRecord(CKTranDB& db, std::mt19937& rng)
{
    CKTranRec* pRecord = nullptr;
    db.AddNew(pRecord);
    pRecord->SetRecordStatus(static_cast<KRECORDSTATUS>(1 + rng() % 4));
    pRecord->SetField("Date", COleDateTime(45000.0 + static_cast<double>(rng() % kDistinctDays)), KFT_DATE);
    pRecord->SetField("Time", COleDateTime(static_cast<double>(rng() % kDistinctTimes) / 8.0), KFT_TIME);
}

CKTranDB* BuildDatabase(int nRecords)
{
    CKTranDB* pDB = nullptr;
    AllocCKTranDB(pDB, 2, 0);
    pDB->Open();
    pDB->AddField("Date", "Date", KFT_DATE, 8, 1);
    pDB->AddField("Time", "Time", KFT_TIME, 9, 2);
    std::mt19937 rng(42);
    for (int i = 0; i < nRecords; ++i)
        AddRecord(*pDB, rng);
    return pDB;
}

// Building a million records takes longer than sorting them, and the
// benchmark calls each case more than once: keep the last database built.
CKTranDB* DatabaseOf(int nRecords)
{
    static CKTranDB* s_pDB = nullptr;
    static int s_nRecords = -1;
    if (s_nRecords != nRecords) {
        FreeCKTranDB(s_pDB);
        s_pDB = BuildDatabase(nRecords);
        s_nRecords = nRecords;
    }
    return s_pDB;
}

void BM_StatusSortLoop(benchmark::State& state)
{
    CKTranDB* pDB = DatabaseOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pDB->BeginRecStatusSortLoop(1);
        pDB->EndRecStatusSortLoop();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StatusSortLoop)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void BM_ExchangeSortOrder(benchmark::State& state)
{
    const int nCount = static_cast<int>(state.range(0));
    std::mt19937 rng(7);
    std::vector<double> adKeys(static_cast<size_t>(nCount));
    for (double& d : adKeys)
        d = static_cast<double>(rng() % (kDistinctDays * kDistinctTimes));
    std::vector<int> anOrder(static_cast<size_t>(nCount));
    for (auto _ : state) {
        KExchangeSortOrder(adKeys.data(), nCount, anOrder.data());
        benchmark::DoNotOptimize(anOrder.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExchangeSortOrder)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
