// The find-or-add loop: each incoming record asks the database for its
// twin and is added when it has none, so the index must keep up with one
// new record after nearly every query instead of being rebuilt. The stream
// is loaded into a source database first (not timed); the loop is timed and
// set against the same loop over a bare std::unordered_map
// (ratio_to_hash_join), with the time per incoming record (ns_per_query).
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchTiming.h"
#include "ContactsData.h"

namespace {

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
    int nBaselineAdded = 0;
    const double dBaseline =
        benchtiming::BestOfThree([&] { return contacts::HashFindOrAdd(data.stream); }, nBaselineAdded);
    int nAdded = 0;
    const double dTotal = benchtiming::TimeOnFreshDatabases(
        state, [&] { return contacts::NewDatabase(data.pSource); },
        [&](CKTranDB& db) { return FindOrAdd(db, data.records); }, nAdded);
    if (nAdded != nBaselineAdded)
        state.SkipWithError("the module and the hash map added differently");
    state.counters["added"] = nAdded;
    benchtiming::ReportAgainstHashJoin(state, dTotal, nRecords, dBaseline);
}

}  // namespace

BENCHMARK(BM_FindOrAdd_Index)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(3);
BENCHMARK(BM_FindOrAdd_Index)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(1000000)->Iterations(1);
