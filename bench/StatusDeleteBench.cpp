// Deleting records while a status-ordered walk is under way, against the
// same deletions from the plain record-list walk. Every fifth record is
// deleted, either where the walk meets it (the cursor in the status-ordered
// list) or reached by id (the cursor on the record list, the record still
// in the status-ordered list). Each deletion should take constant time, so
// the ratio to the plain walk should stay flat as N grows.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "KTranDB.h"

namespace {

constexpr int kDeleteEvery = 5;

enum class EWalk { kRecordList, kStatusList };

struct SDatabase {
    CKTranDB* pDB = nullptr;
    std::vector<std::string> astrIds;   // record-list order

    // With kStatusList, a status-ordered walk is begun on the records.
    SDatabase(int nRecords, EWalk eWalk)
    {
        AllocCKTranDB(pDB, 2, 0);
        pDB->Open();
        std::mt19937 rng(11);
        for (int i = 0; i < nRecords; ++i) {
            CKTranRec* pRecord = nullptr;
            pDB->AddNew(pRecord);
            pRecord->SetRecordStatus(static_cast<KRECORDSTATUS>(1 + rng() % 4));
            const char* pszId = nullptr;
            pRecord->GetRecordId(pszId);
            astrIds.emplace_back(pszId);
        }
        if (eWalk == EWalk::kStatusList)
            pDB->BeginRecStatusSortLoop(0);
    }
    ~SDatabase() { FreeCKTranDB(pDB); }
    SDatabase(const SDatabase&) = delete;
    SDatabase& operator=(const SDatabase&) = delete;
};

using benchtiming::SecondsSince;
using KClock = benchtiming::Clock;

// Walks from MoveFirst and deletes every fifth record met; the deletion
// leaves the cursor on the successor, so the walk steps only past records
// it keeps.
double TimeWalkDeletions(int nRecords, EWalk eWalk)
{
    SDatabase db(nRecords, eWalk);
    const KClock::time_point start = KClock::now();
    CKTranRec* pRecord = nullptr;
    KRETURNCODE rc = db.pDB->MoveFirst(pRecord);
    for (int nMet = 0; rc == KRC_OK; ++nMet)
        rc = (nMet % kDeleteEvery == 0) ? db.pDB->DeleteCurrentRecord() : db.pDB->MoveNext(pRecord);
    return SecondsSince(start);
}

// Goes to every fifth record by id and deletes it.
double TimeDeletionsById(int nRecords, EWalk eWalk)
{
    SDatabase db(nRecords, eWalk);
    const KClock::time_point start = KClock::now();
    CKTranRec* pRecord = nullptr;
    for (size_t i = 0; i < db.astrIds.size(); i += kDeleteEvery) {
        db.pDB->GoToRecord(db.astrIds[i].c_str(), pRecord);
        db.pDB->DeleteCurrentRecord();
    }
    return SecondsSince(start);
}

using KTimer = double (*)(int, EWalk);

// Times the deletions with and without a status walk under way in every
// iteration; the status-walk time is the benchmark's, the ratio a counter.
void RunAgainstBaseline(benchmark::State& state, KTimer pTime)
{
    const int nRecords = static_cast<int>(state.range(0));
    double dWalk = 0.0;
    double dBaseline = 0.0;
    for (auto _ : state) {
        const double dSeconds = pTime(nRecords, EWalk::kStatusList);
        dBaseline += pTime(nRecords, EWalk::kRecordList);
        dWalk += dSeconds;
        state.SetIterationTime(dSeconds);
    }
    state.counters["baseline_ms"] =
        benchmark::Counter(dBaseline * 1e3 / static_cast<double>(state.iterations()));
    state.counters["ratio"] = dBaseline > 0.0 ? dWalk / dBaseline : 0.0;
    state.counters["deletions"] = static_cast<double>((nRecords + kDeleteEvery - 1) / kDeleteEvery);
    state.SetComplexityN(nRecords);
}

void BM_StatusDelete_Walk(benchmark::State& state)
{
    RunAgainstBaseline(state, TimeWalkDeletions);
}

void BM_StatusDelete_ById(benchmark::State& state)
{
    RunAgainstBaseline(state, TimeDeletionsById);
}

// The baseline alone, so that its growth shows as a family of its own.
void BM_StatusDelete_RecordListBaseline(benchmark::State& state)
{
    const int nRecords = static_cast<int>(state.range(0));
    for (auto _ : state)
        state.SetIterationTime(TimeWalkDeletions(nRecords, EWalk::kRecordList));
    state.SetComplexityN(nRecords);
}

void DeleteSizes(benchmark::internal::Benchmark* pBench)
{
    for (int n : {10000, 20000, 50000, 100000})
        pBench->Arg(n);
    pBench->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK(BM_StatusDelete_Walk)->Apply(DeleteSizes);
BENCHMARK(BM_StatusDelete_ById)->Apply(DeleteSizes);
BENCHMARK(BM_StatusDelete_RecordListBaseline)->Apply(DeleteSizes);

}  // namespace
