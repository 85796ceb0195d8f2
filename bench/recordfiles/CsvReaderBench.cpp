// The tool's CSV reader against bare libcsv over the same bytes: rows of
// short cells, the common case, and one cell of megabytes, where libcsv's
// default block size (128 bytes) grows the cell buffer thousands of times.
// BM_ReadFileShortRows reads the short rows from a file: the reader with its
// own block reads against libcsv over 1 MiB freads, as a bare join reads.
// Each case times both in every iteration and reports ratio = reader time /
// libcsv time; the reader does more (rows with lines, UTF-8 and NUL checks),
// so a ratio near 1 means it adds little.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <csv.h>

#include "recordfiles/Input.h"

namespace {

std::string ShortRows(int nRows)
{
    std::string strData = "_id,first,last,phone,email,city,modified\n";
    for (int i = 0; i < nRows; ++i)
        strData += "r" + std::to_string(i) + ",Ana,Souza,555 " + std::to_string(1000 + i % 9000) + ",ana.souza" +
                   std::to_string(i % 97) + "@example.com,City" + std::to_string(i % 500) + ",2026-12-01 09:30:00\n";
    return strData;
}

std::string HugeCell(size_t nBytes) { return "_id,a\nr1," + std::string(nBytes, 'x') + "\n"; }

void CountCell(void*, size_t, void* pCount) { ++*static_cast<size_t*>(pCount); }
void CountRow(int, void*) {}

// libcsv as it comes: default block size, the whole buffer in one call.
size_t BareLibcsv(const std::string& strData)
{
    csv_parser parser;
    csv_init(&parser, CSV_STRICT | CSV_APPEND_NULL | CSV_EMPTY_IS_NULL);
    size_t nCells = 0;
    csv_parse(&parser, strData.data(), strData.size(), &CountCell, &CountRow, &nCells);
    csv_fini(&parser, &CountCell, &CountRow, &nCells);
    csv_free(&parser);
    return nCells;
}

// libcsv over the file in 1 MiB blocks.
size_t BareLibcsvFile(const std::string& strPath)
{
    csv_parser parser;
    csv_init(&parser, CSV_STRICT | CSV_APPEND_NULL | CSV_EMPTY_IS_NULL);
    csv_set_blk_size(&parser, 1 << 16);
    size_t nCells = 0;
    std::vector<char> buffer(1 << 20);
    FILE* pFile = std::fopen(strPath.c_str(), "rb");
    for (size_t n; pFile != nullptr && (n = std::fread(buffer.data(), 1, buffer.size(), pFile)) > 0;)
        csv_parse(&parser, buffer.data(), n, &CountCell, &CountRow, &nCells);
    if (pFile != nullptr)
        std::fclose(pFile);
    csv_fini(&parser, &CountCell, &CountRow, &nCells);
    csv_free(&parser);
    return nCells;
}

size_t ReaderFile(const std::string& strPath)
{
    size_t nCells = 0;
    ReadCsvInput(strPath, [&](const CCsvRow& row) { nCells += row.cells.size(); });
    return nCells;
}

// A file of the text, removed with the object.
class CTempFile {
public:
    explicit CTempFile(const std::string& strData)
    {
        char szPath[] = "/tmp/ktran_bench_csv_XXXXXX";
        const int nFd = mkstemp(szPath);
        if (nFd < 0 || write(nFd, strData.data(), strData.size()) != static_cast<ssize_t>(strData.size()))
            std::abort();
        close(nFd);
        m_strPath = szPath;
    }
    ~CTempFile() { unlink(m_strPath.c_str()); }
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;
    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};

size_t Reader(const std::string& strData)
{
    size_t nCells = 0;
    ReadCsv("bench.csv", strData, [&](const CCsvRow& row) { nCells += row.cells.size(); });
    return nCells;
}

double Seconds(std::chrono::steady_clock::time_point tStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
}

template <class Timed, class Baseline>
void RunBoth(benchmark::State& state, size_t nBytes, Timed timed, Baseline baseline)
{
    double dReader = 0;
    double dBare = 0;
    for (auto _ : state) {
        auto tStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(timed());
        const double dThis = Seconds(tStart);
        tStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(baseline());
        dBare += Seconds(tStart);
        dReader += dThis;
        state.SetIterationTime(dThis);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nBytes));
    state.counters["ratio"] = dReader / dBare;
}

void RunBoth(benchmark::State& state, const std::string& strData)
{
    RunBoth(state, strData.size(), [&] { return Reader(strData); }, [&] { return BareLibcsv(strData); });
}

void BM_ReadShortRows(benchmark::State& state)
{
    const std::string strData = ShortRows(static_cast<int>(state.range(0)));
    RunBoth(state, strData);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadShortRows)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadFileShortRows(benchmark::State& state)
{
    const std::string strData = ShortRows(static_cast<int>(state.range(0)));
    const CTempFile file(strData);
    RunBoth(state, strData.size(), [&] { return ReaderFile(file.Path()); },
            [&] { return BareLibcsvFile(file.Path()); });
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadFileShortRows)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadHugeCell(benchmark::State& state)
{
    RunBoth(state, HugeCell(static_cast<size_t>(state.range(0)) << 20));
}
BENCHMARK(BM_ReadHugeCell)->Arg(1)->Arg(16)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
