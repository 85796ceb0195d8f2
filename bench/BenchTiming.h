// Hand-taken timings for the benchmarks that time only part of each
// iteration (UseManualTime) and carry their baseline in the same run.
#ifndef KTRAN_BENCH_BENCHTIMING_H
#define KTRAN_BENCH_BENCHTIMING_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "KTranDB.h"

namespace benchtiming {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best of three runs of fn (a baseline that is short and noisy);
// whatever fn answers last is left in nAnswer.
template <class Fn>
double BestOfThree(Fn fn, int& nAnswer)
{
    double dBest = 1e300;
    for (int i = 0; i < 3; ++i) {
        const Clock::time_point start = Clock::now();
        nAnswer = fn();
        dBest = std::min(dBest, SecondsSince(start));
    }
    return dBest;
}

// The iterations of a case that works on a fresh database each time:
// prepare() makes it (not timed), work(db) is timed and answers a count,
// left in nAnswer; then the database is freed. Gives the total time.
template <class Prepare, class Work>
double TimeOnFreshDatabases(benchmark::State& state, Prepare prepare, Work work, int& nAnswer)
{
    double dTotal = 0.0;
    for (auto _ : state) {
        CKTranDB* pDB = prepare();
        const Clock::time_point start = Clock::now();
        nAnswer = work(*pDB);
        const double dSeconds = SecondsSince(start);
        state.SetIterationTime(dSeconds);
        dTotal += dSeconds;
        FreeCKTranDB(pDB);
    }
    return dTotal;
}

// The counters of a case timed against the bare hash join: the mean time
// per query and the ratio of the mean to the baseline's time.
inline void ReportAgainstHashJoin(benchmark::State& state, double dTotalSeconds, int nQueries, double dBaseline)
{
    const double dMean = dTotalSeconds / static_cast<double>(state.iterations());
    state.counters["ns_per_query"] = dMean * 1e9 / nQueries;
    state.counters["hash_join_s"] = dBaseline;
    state.counters["ratio_to_hash_join"] = dMean / dBaseline;
}

}  // namespace benchtiming

#endif
