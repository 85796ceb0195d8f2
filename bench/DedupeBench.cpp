// The duplicates inside one set of N contacts (DedupeSource: the records
// loaded, then each asked for its twin among those before it) against
// pairing the same N records with themselves, N a side (PairSources), in
// the same run: the target is a dedupe within 1.2 times the pairing's
// time, growing linearly. Both load their records from a source in memory
// and release their databases, which the timings include; making the
// contacts does not count.
//
// The families:
//   Many      about half of the records repeat an earlier one (as a variant:
//             other case, spacing and punctuation)
//   Few       one record in a hundred does
//   None      no two records are duplicates
//   OneGroup  a tenth of the records are variants of one contact (a group
//             of 10^5 at N = 10^6), the others have no duplicate
// Counters: pair_s (the baseline's mean time), ratio_to_pair, ns_per_record,
// duplicates and groups. A case whose duplicates differ from the records
// the pairing finds an earlier twin for is skipped as an error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "ContactsData.h"
#include "recordfiles/Dedupe.h"
#include "recordfiles/Pairing.h"

namespace {

using benchtiming::Clock;
using benchtiming::SecondsSince;

enum EFamily { eMany, eFew, eNone, eOneGroup };

// The contacts' schema of the pairing benchmarks, as the library builds
// databases from it: five strings and a birthday, every one compared.
CSchema ContactsSchema()
{
    CSchema schema;
    schema.dwApplicationType = 1;
    schema.bExclusion = true;
    std::uint32_t dwCode = 100;
    for (const char* pszId : contacts::kFieldIds)
        schema.fields.push_back(CFieldDef{pszId, pszId, KFT_STRING, dwCode++, 0});
    schema.fields.push_back(CFieldDef{"Birthday", "Birthday", KFT_DATE, dwCode, 0});
    return schema;
}

// The contacts as a record source, each record with an id of the
// database's making.
class CContactsSource : public CRecordSource {
public:
    explicit CContactsSource(const std::vector<contacts::SContact>& contacts) : m_contacts(contacts) {}

    void Load(CDatabase& db, const CRecordHandler* pOnRecord) override
    {
        for (const contacts::SContact& contact : m_contacts) {
            CKTranRec* pRecord = nullptr;
            db.Db().AddNew(pRecord);
            contacts::WriteContact(*pRecord, contact);
            if (pOnRecord != nullptr)
                (*pOnRecord)(*pRecord);
        }
    }

private:
    const std::vector<contacts::SContact>& m_contacts;
};

std::vector<contacts::SContact> MakeFile(EFamily eFamily, int nRecords, unsigned nSeed = 29)
{
    std::mt19937 rng(nSeed);
    std::vector<contacts::SContact> file;
    file.reserve(static_cast<size_t>(nRecords));
    if (eFamily == eOneGroup) {
        std::vector<bool> inGroup(static_cast<size_t>(nRecords), false);
        std::fill(inGroup.begin(), inGroup.begin() + nRecords / 10, true);
        std::shuffle(inGroup.begin(), inGroup.end(), rng);
        const contacts::SContact one = contacts::NewContact(rng, 0);
        for (int i = 0; i < nRecords; ++i)
            file.push_back(inGroup[static_cast<size_t>(i)] ? contacts::Twin(rng, one)
                                                           : contacts::NewContact(rng, i + 1));
        return file;
    }
    const unsigned nOneIn = eFamily == eMany ? 2 : 100;
    for (int i = 0; i < nRecords; ++i) {
        if (eFamily != eNone && i > 0 && rng() % nOneIn == 0)
            file.push_back(contacts::Twin(rng, file[rng() % file.size()]));
        else
            file.push_back(contacts::NewContact(rng, i));
    }
    return file;
}

// The file of one case, kept from case to case (making it is slower than
// deduping it).
const std::vector<contacts::SContact>& FileOf(EFamily eFamily, int nRecords)
{
    static EFamily s_eFamily = eMany;
    static int s_nRecords = -1;
    static std::vector<contacts::SContact> s_file;
    if (s_nRecords != nRecords || s_eFamily != eFamily) {
        s_file = MakeFile(eFamily, nRecords);
        s_eFamily = eFamily;
        s_nRecords = nRecords;
    }
    return s_file;
}

// The records the pairing finds a twin for before them.
long EarlierTwins(const CPairing& pairing)
{
    long nEarlier = 0;
    for (size_t i = 0; i < pairing.pairs.size(); ++i)
        nEarlier += pairing.pairs[i].bPaired && pairing.pairs[i].nA < i ? 1 : 0;
    return nEarlier;
}

void RunFamily(benchmark::State& state, EFamily eFamily)
{
    const int nRecords = static_cast<int>(state.range(0));
    const std::vector<contacts::SContact>& file = FileOf(eFamily, nRecords);
    const CSchema schema = ContactsSchema();
    double dDedupe = 0.0, dPair = 0.0;
    CDedupe dedupe;
    long nEarlier = 0;
    // Once untimed, so that neither side pays for the allocator's state
    // that the case before left (a smaller case after a large one would).
    {
        CContactsSource source(file), a(file), b(file);
        DedupeSource(schema, source);
        PairSources(schema, a, b);
    }
    for (auto _ : state) {
        {
            CContactsSource source(file);
            const Clock::time_point start = Clock::now();
            dedupe = DedupeSource(schema, source);
            const double dSeconds = SecondsSince(start);
            state.SetIterationTime(dSeconds);
            dDedupe += dSeconds;
        }
        // The baseline in the same iteration, so that both see the machine
        // alike.
        CContactsSource a(file), b(file);
        const Clock::time_point start = Clock::now();
        const CPairing pairing = PairSources(schema, a, b);
        dPair += SecondsSince(start);
        nEarlier = EarlierTwins(pairing);
    }
    if (dedupe.nDuplicates != nEarlier)
        state.SkipWithError("dedupe and the pairing found different duplicates");
    const double dIterations = static_cast<double>(state.iterations());
    state.counters["pair_s"] = dPair / dIterations;
    state.counters["ratio_to_pair"] = dDedupe / dPair;
    state.counters["ns_per_record"] = dDedupe / dIterations * 1e9 / nRecords;
    state.counters["duplicates"] = static_cast<double>(dedupe.nDuplicates);
    state.counters["groups"] = static_cast<double>(dedupe.nGroups);
}

void BM_Dedupe_Many(benchmark::State& state) { RunFamily(state, eMany); }
void BM_Dedupe_Few(benchmark::State& state) { RunFamily(state, eFew); }
void BM_Dedupe_None(benchmark::State& state) { RunFamily(state, eNone); }
void BM_Dedupe_OneGroup(benchmark::State& state) { RunFamily(state, eOneGroup); }

void Sizes(benchmark::internal::Benchmark* pBenchmark)
{
    pBenchmark->UseManualTime()->Unit(benchmark::kMillisecond);
    for (int nRecords : {10000, 30000, 100000, 300000})
        pBenchmark->Arg(nRecords);
}

}  // namespace

BENCHMARK(BM_Dedupe_Many)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_Dedupe_Many)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(1000000)->Iterations(2);
BENCHMARK(BM_Dedupe_Few)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_Dedupe_Few)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(1000000)->Iterations(2);
BENCHMARK(BM_Dedupe_None)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_Dedupe_None)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(1000000)->Iterations(2);
BENCHMARK(BM_Dedupe_OneGroup)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_Dedupe_OneGroup)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(1000000)->Iterations(2);
BENCHMARK_MAIN();
