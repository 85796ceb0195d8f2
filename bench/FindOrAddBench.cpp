// The find-or-add loop: each incoming record asks the database for its
// twin and is added when it has none, so the index must keep up with one
// new record after nearly every query instead of being rebuilt. The stream
// is loaded into a source database first (not timed); the loop is timed and
// set against the same loop over a bare std::unordered_map
// (ratio_to_hash_join), with the time per incoming record (ns_per_query).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ContactsData.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct SStreamData {
    int nRecords = -1;
    std::vector<contacts::SContact> stream;
    CKTranDB* pSource = nullptr;
    std::vector<CKTranRec*> records;
};

SStreamData& StreamOf(int nRecords)
{
    static SStreamData s_data;
    if (s_data.nRecords != nRecords) {
        FreeCKTranDB(s_data.pSource);
        s_data.records.clear();
        s_data.stream = contacts::MakeStream(nRecords);
        s_data.pSource = contacts::NewDatabase();
        contacts::Load(*s_data.pSource, s_data.stream, &s_data.records);
        s_data.nRecords = nRecords;
    }
    return s_data;
}

int FindOrAdd(CKTranDB& db, const std::vector<CKTranRec*>& incoming)
{
    int nAdded = 0;
    for (CKTranRec* pRecord : incoming) {
        CKTranRec* pMatch = nullptr;
        if (db.GetMatchingRecord(pRecord, pMatch) == KRC_OK)
            continue;
        CKTranRec* pCopy = nullptr;
        db.CopyRecord(pRecord, pCopy);
        ++nAdded;
    }
    return nAdded;
}

void BM_FindOrAdd_Index(benchmark::State& state)
{
    const int nRecords = static_cast<int>(state.range(0));
    SStreamData& data = StreamOf(nRecords);
    double dBaseline = 1e300;
    int nBaselineAdded = 0;
    for (int i = 0; i < 3; ++i) {
        const Clock::time_point start = Clock::now();
        nBaselineAdded = contacts::HashFindOrAdd(data.stream);
        dBaseline = std::min(dBaseline, SecondsSince(start));
    }
    double dTotal = 0.0;
    int nAdded = 0;
    for (auto _ : state) {
        CKTranDB* pDB = contacts::NewDatabase(data.pSource);
        const Clock::time_point start = Clock::now();
        nAdded = FindOrAdd(*pDB, data.records);
        const double dSeconds = SecondsSince(start);
        state.SetIterationTime(dSeconds);
        dTotal += dSeconds;
        FreeCKTranDB(pDB);
    }
    if (nAdded != nBaselineAdded)
        state.SkipWithError("the module and the hash map added differently");
    const double dMean = dTotal / static_cast<double>(state.iterations());
    state.counters["added"] = nAdded;
    state.counters["ns_per_query"] = dMean * 1e9 / nRecords;
    state.counters["hash_join_s"] = dBaseline;
    state.counters["ratio_to_hash_join"] = dMean / dBaseline;
}

}  // namespace

BENCHMARK(BM_FindOrAdd_Index)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(3);
BENCHMARK(BM_FindOrAdd_Index)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(1000000)->Iterations(1);
