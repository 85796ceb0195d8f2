// How fast records go into a database, and what each one costs in memory.
//
// Each record is a contact of six short text fields, inserted through the
// public API as a caller would (AddNew with an id, then SetField per field).
// The baseline puts the same texts into a std::vector of std::string rows:
// the least any in-memory store of these rows can cost. Memory is what the
// heap holds for live blocks (chunk headers and rounding included) plus what
// the class library's small-block pool hands out, measured around the load.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "KTranDB.h"
#include "afxmem.h"

namespace {

constexpr int kFields = 6;
const char* const kapszFieldIds[kFields] = {"first", "last", "email", "phone", "city", "company"};

// One row: the record id, then the six field texts.
using Row = std::array<std::string, 1 + kFields>;

const char* const kapszFirst[] = {"Ana", "Pat", "Li", "Sam", "Maria", "John", "Wei", "Olga", "Kofi", "Ines"};
const char* const kapszLast[] = {"Souza", "O'Brien", "Wei", "Taylor", "Garcia", "Smith", "Zhang", "Ivanova", "Mensah", "Duarte"};
const char* const kapszCity[] = {"Lisbon", "Dublin", "Shanghai", "Austin", "Madrid", "Leeds", "Accra", "Kazan"};
const char* const kapszCompany[] = {"Acme Ltd", "Globex", "Initech", "Umbrella", "Hooli", "Vandelay"};

std::vector<Row> MakeRows(int nRows)
{
    std::vector<Row> rows(static_cast<size_t>(nRows));
    char achBuf[64];
    for (int i = 0; i < nRows; ++i) {
        Row& row = rows[static_cast<size_t>(i)];
        const unsigned n = static_cast<unsigned>(i) * 2654435761u;
        std::snprintf(achBuf, sizeof achBuf, "a%07d", i);
        row[0] = achBuf;
        row[1] = kapszFirst[n % 10];
        row[2] = kapszLast[(n >> 8) % 10];
        std::snprintf(achBuf, sizeof achBuf, "%s.%s%d@example.com", row[1].c_str(), row[2].c_str(), i);
        row[3] = achBuf;
        std::snprintf(achBuf, sizeof achBuf, "+1 555 %03u %04d", (n >> 4) % 1000, i % 10000);
        row[4] = achBuf;
        row[5] = kapszCity[(n >> 12) % 8];
        row[6] = kapszCompany[(n >> 16) % 6];
    }
    return rows;
}

// The generated rows of the last size asked for: building them is not part
// of any load.
const std::vector<Row>& RowsOf(int nRows)
{
    static std::vector<Row> s_rows;
    if (static_cast<int>(s_rows.size()) != nRows)
        s_rows = MakeRows(nRows);
    return s_rows;
}

// Bytes held for live allocations: the heap's in-use chunks and mapped
// blocks, and the class library's pool.
double HeldBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) + static_cast<double>(AfxPoolBytesInUse());
}

CKTranDB* LoadDatabase(const std::vector<Row>& rows)
{
    CKTranDB* pDB = nullptr;
    AllocCKTranDB(pDB, 1, 1);
    pDB->Open();
    for (int f = 0; f < kFields; ++f)
        pDB->AddField(kapszFieldIds[f], kapszFieldIds[f], KFT_STRING, static_cast<unsigned long>(100 + f), static_cast<unsigned short>(f));
    for (const Row& row : rows) {
        CKTranRec* pRecord = nullptr;
        pDB->AddNew(row[0].c_str(), pRecord);
        for (int f = 0; f < kFields; ++f)
            pRecord->SetField(kapszFieldIds[f], row[static_cast<size_t>(1 + f)].c_str());
    }
    return pDB;
}

std::vector<Row> LoadBaseline(const std::vector<Row>& rows)
{
    std::vector<Row> copy;
    copy.reserve(rows.size());
    for (const Row& row : rows) {
        copy.emplace_back();
        for (size_t f = 0; f < row.size(); ++f)
            copy.back()[f] = row[f].c_str();   // from the text, as a loader would
    }
    return copy;
}

// One load of each kind per iteration; the timings are taken by hand so
// that the baseline and its ratio come out of the same run.
void BM_LoadContacts(benchmark::State& state)
{
    const std::vector<Row>& rows = RowsOf(static_cast<int>(state.range(0)));
    const double dRecords = static_cast<double>(rows.size());
    double dSeconds = 0.0, dBaseSeconds = 0.0, dBytes = 0.0, dBaseBytes = 0.0;
    for (auto _ : state) {
        const double dHeldBefore = HeldBytes();
        auto t0 = std::chrono::steady_clock::now();
        CKTranDB* pDB = LoadDatabase(rows);
        auto t1 = std::chrono::steady_clock::now();
        dBytes += HeldBytes() - dHeldBefore;
        FreeCKTranDB(pDB);

        const double dBaseBefore = HeldBytes();
        auto t2 = std::chrono::steady_clock::now();
        std::vector<Row> copy = LoadBaseline(rows);
        auto t3 = std::chrono::steady_clock::now();
        dBaseBytes += HeldBytes() - dBaseBefore;
        benchmark::DoNotOptimize(copy.data());

        dSeconds += std::chrono::duration<double>(t1 - t0).count();
        dBaseSeconds += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double dRuns = static_cast<double>(state.iterations());
    state.counters["records_per_s"] = dRecords * dRuns / dSeconds;
    state.counters["baseline_records_per_s"] = dRecords * dRuns / dBaseSeconds;
    state.counters["ratio"] = dSeconds / dBaseSeconds;
    state.counters["bytes_per_record"] = dBytes / dRuns / dRecords;
    state.counters["baseline_bytes_per_record"] = dBaseBytes / dRuns / dRecords;
    state.counters["bytes_ratio"] = dBytes / dBaseBytes;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadContacts)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
