#include "pair/ThreadedPairing.h"

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "load/IdSet.h"
#include "load/RowBuilder.h"
#include "load/RowRouting.h"
#include "pair/Claims.h"
#include "pair/PartitionWorker.h"
#include "pair/RowBatch.h"
#include "recordfiles/Error.h"
#include "recordfiles/Partition.h"

namespace {

// Rows per batch: enough that handing a batch over costs little beside
// building its records, few enough that every partition gets work soon.
constexpr size_t g_nBatchRows = 1024;

enum class EPhase { eLoadA, eQueryB, eHoldB };

// What the tasks of one load share, read-only.
struct CLoadPlan {
    std::unique_ptr<CRowBuilder> pBuilder;
    std::vector<std::string> files;
    std::vector<bool> kept;   // the columns a build reads
};

struct CFound {
    size_t nB;
    size_t nA;
    std::string strA;
};

struct CUnpaired {
    size_t nA;
    std::string strA;
};

// The ids of one load that hash to one partition, each with where it was
// first given, so that a repeated one is refused as the one-thread load
// refuses it.
struct CIdShard {
    CIdSet ids;
    std::vector<long> lines;
    std::vector<std::uint32_t> files;
};

// What one partition's tasks give back, read by the caller after Sync.
struct CPartitionOut {
    std::vector<CFound> found;
    std::vector<CKTranRec*> held;   // B's records, in B's order, while held
    std::vector<CUnpaired> unpaired;
    CIdShard ids;                   // of the load under way
    // Kept from batch to batch, so that the cells' strings keep their room.
    CCsvRow row;
    std::string strId;
};

// Failures are ordered as the one-thread load meets them: a row's repeated
// id before anything its cells get wrong.
size_t IdPlace(size_t nOrdinal) { return 2 * nOrdinal; }
size_t BuildPlace(size_t nOrdinal) { return 2 * nOrdinal + 1; }

// Record ids on their way to the partition that checks them.
class CIdBatch {
public:
    void Add(const std::string& strId, size_t nOrdinal, long nLine, size_t nFile, size_t nColumn)
    {
        m_entries.push_back(CEntry{nOrdinal, nLine, static_cast<std::uint32_t>(nFile),
                                   static_cast<std::uint32_t>(nColumn), m_text.size(), strId.size()});
        m_text += strId;
    }
    size_t Size() const { return m_entries.size(); }
    void Clear()
    {
        m_entries.clear();
        m_text.clear();
    }

    // Adds each id to the shard; throws CKtranError, noting nothing, for the
    // first that the shard holds already.
    // Ids whose place is past nStopPlace (a failure already noted) are
    // not checked.
    void Check(CIdShard& shard, const std::vector<std::string>& files, size_t& nOrdinal, size_t nStopPlace) const
    {
        for (const CEntry& entry : m_entries) {
            nOrdinal = entry.nOrdinal;
            if (IdPlace(nOrdinal) > nStopPlace)
                return;
            const std::string_view strId(m_text.data() + entry.nStart, entry.nLength);
            const size_t nFirst = shard.ids.Add(strId);
            if (nFirst == CIdSet::g_nNone) {
                shard.lines.push_back(entry.nLine);
                shard.files.push_back(entry.nFile);
                continue;
            }
            const std::uint32_t nFirstFile = shard.files[nFirst];
            throw CKtranError(Where(files[entry.nFile], entry.nLine, static_cast<long>(entry.nColumn) + 1) +
                              DuplicateIdProblem(std::string(strId), shard.lines[nFirst],
                                                 nFirstFile != entry.nFile ? &files[nFirstFile] : nullptr));
        }
    }

private:
    struct CEntry {
        size_t nOrdinal;
        long nLine;
        std::uint32_t nFile;
        std::uint32_t nColumn;
        size_t nStart;
        size_t nLength;
    };
    std::vector<CEntry> m_entries;
    std::string m_text;
};

// Batches handed back once their rows are built, so that the next ones
// reuse their room: a fresh buffer per batch costs its growth and its
// pages on every batch.
template <class T>
class CSpares {
public:
    T* Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spare.empty()) {
            // Room for every batch among the spares, so that Give never
            // allocates.
            m_spare.reserve(m_all.size() + 1);
            std::unique_ptr<T> pNew(new T);
            m_all.push_back(std::move(pNew));
            return m_all.back().get();
        }
        T* p = m_spare.back();
        m_spare.pop_back();
        return p;
    }
    void Give(T* p) noexcept
    {
        p->Clear();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_spare.push_back(p);   // within the room Take made
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<T>> m_all;
    std::vector<T*> m_spare;
};

// The state of one run: the partitions and what the reading thread keeps.
// The spares come first, so that they outlive the workers' tasks.
struct CRun {
    CSpares<CRowBatch> rowBatches;
    CSpares<CIdBatch> idBatches;
    std::vector<std::unique_ptr<CPartitionWorker>> workers;
    std::vector<CPartitionOut> outs;
    CClaims claims;
    CPairing pairing;
    bool bByIdentity = false;
    std::vector<std::uint32_t> partitionOfA;   // with identity pairing or listing: each A record's partition
    std::vector<std::string> idsA;             // with identity pairing
};

// The twin of one record of B in its partition, as CPairer asks for it.
void Query(CPartitionWorker& worker, CKTranRec& record, const std::string& strB, size_t nB, CPartitionOut& out,
           CClaims& claims)
{
    CKTranRec* pMatch = TwinOf(worker.DbA(), record, strB);
    if (pMatch == nullptr)
        return;
    const size_t nA = pMatch->GetUserData();
    out.found.push_back(CFound{nB, nA, CDatabase::RecordId(*pMatch)});
    Claim(claims, nA);
}

void RunBatch(CPartitionWorker& worker, const CRowBatch& batch, const CLoadPlan& plan, EPhase ePhase,
              CPartitionOut& out, CClaims& claims)
{
    CCsvRow& row = out.row;
    std::string& strId = out.strId;
    CRowOrigin origin;
    for (size_t i = 0; i < batch.Size(); ++i) {
        try {
            batch.Get(i, row, strId, origin);
            // Rows after a failure are not looked at; rows before it are, since
            // the failure may be an id this partition checked for another one.
            if (worker.Failed() && BuildPlace(origin.nOrdinal) > worker.ErrorPlace())
                return;
            CDatabase& db = ePhase == EPhase::eLoadA ? worker.DbA() : worker.DbB();
            CKTranRec& record = plan.pBuilder->Build(db, row, strId, origin.nIdColumn, plan.files[origin.nFile]);
            record.SetUserData(static_cast<unsigned long>(origin.nOrdinal));
            if (ePhase == EPhase::eHoldB)
                out.held.push_back(&record);
            if (ePhase != EPhase::eQueryB)
                continue;
            Query(worker, record, strId, origin.nOrdinal, out, claims);
            // The record just added is the cursor's, and the only one.
            ReleaseCurrent(db, strId);
        } catch (...) {
            worker.NoteError(BuildPlace(origin.nOrdinal), std::current_exception());
            return;
        }
    }
}

void RunIdBatch(CPartitionWorker& worker, const CIdBatch& batch, const CLoadPlan& plan, CIdShard& shard)
{
    size_t nOrdinal = 0;
    try {
        batch.Check(shard, plan.files, nOrdinal, worker.Failed() ? worker.ErrorPlace() : SIZE_MAX);
    } catch (...) {
        worker.NoteError(IdPlace(nOrdinal), std::current_exception());
    }
}

// Hands each row to the worker of its partition, a batch at a time.
class CRouter : public CRowRouter {
public:
    CRouter(CRun& run, EPhase ePhase)
        : m_run(run), m_ePhase(ePhase), m_batches(run.workers.size(), nullptr),
          m_idBatches(run.workers.size(), nullptr)
    {
        for (CPartitionOut& out : run.outs)
            out.ids = CIdShard();
    }

    void Begin(const std::vector<CColumn>& columns, const std::vector<std::string>& files) override
    {
        auto pPlan = std::make_shared<CLoadPlan>();
        pPlan->files = files;
        for (const CColumn& column : columns)
            pPlan->kept.push_back(column.eKind == CColumn::eField || column.eKind == CColumn::eStatus);
        pPlan->pBuilder.reset(new CRowBuilder(columns, m_eFold));
        m_pPlan = std::move(pPlan);
    }

    void Take(const CCsvRow& row, const std::string& strId, size_t nIdColumn, size_t nOrdinal, size_t nFile,
              std::uint64_t qwKey) override
    {
        const size_t nPartition = PartitionOf(qwKey, m_batches.size());
        if (m_ePhase == EPhase::eLoadA) {
            m_run.partitionOfA.push_back(static_cast<std::uint32_t>(nPartition));
            if (m_run.bByIdentity)
                m_run.idsA.push_back(strId);
        } else {
            m_run.pairing.pairs.emplace_back();
            m_run.pairing.pairs.back().strB = strId;
        }
        CRowBatch*& pBatch = m_batches[nPartition];
        if (pBatch == nullptr)
            pBatch = m_run.rowBatches.Take();
        pBatch->Add(row, &m_pPlan->kept, strId, CRowOrigin{nOrdinal, nFile, nIdColumn});
        ++m_nRows;
        if (pBatch->Size() >= g_nBatchRows)
            Send(nPartition);
        const size_t nShard = std::hash<std::string>()(strId) % m_idBatches.size();
        CIdBatch*& pIds = m_idBatches[nShard];
        if (pIds == nullptr)
            pIds = m_run.idBatches.Take();
        pIds->Add(strId, nOrdinal, row.nLine, nFile, nIdColumn);
        if (pIds->Size() >= g_nBatchRows)
            SendIds(nShard);
    }

    void Flush()
    {
        for (size_t i = 0; i < m_batches.size(); ++i) {
            if (m_batches[i] != nullptr)
                Send(i);
            if (m_idBatches[i] != nullptr)
                SendIds(i);
        }
    }

    size_t Rows() const { return m_nRows; }
    void SetFold(EFold eFold) { m_eFold = eFold; }

private:
    void Send(size_t nPartition)
    {
        CRowBatch* pBatch = m_batches[nPartition];
        m_batches[nPartition] = nullptr;
        std::shared_ptr<const CLoadPlan> pPlan = m_pPlan;
        CPartitionOut& out = m_run.outs[nPartition];
        CClaims& claims = m_run.claims;
        CSpares<CRowBatch>& spares = m_run.rowBatches;
        const EPhase ePhase = m_ePhase;
        try {
            m_run.workers[nPartition]->Push([pBatch, pPlan, ePhase, &out, &claims, &spares](CPartitionWorker& worker) {
                RunBatch(worker, *pBatch, *pPlan, ePhase, out, claims);
                spares.Give(pBatch);
            });
        } catch (...) {
            spares.Give(pBatch);
            throw;
        }
    }

    void SendIds(size_t nShard)
    {
        CIdBatch* pIds = m_idBatches[nShard];
        m_idBatches[nShard] = nullptr;
        std::shared_ptr<const CLoadPlan> pPlan = m_pPlan;
        CIdShard& shard = m_run.outs[nShard].ids;
        CSpares<CIdBatch>& spares = m_run.idBatches;
        try {
            m_run.workers[nShard]->Push([pIds, pPlan, &shard, &spares](CPartitionWorker& worker) {
                RunIdBatch(worker, *pIds, *pPlan, shard);
                spares.Give(pIds);
            });
        } catch (...) {
            spares.Give(pIds);
            throw;
        }
    }

    CRun& m_run;
    const EPhase m_ePhase;
    EFold m_eFold = EFold::eNone;
    std::vector<CRowBatch*> m_batches;   // being filled, from the run's spares
    std::vector<CIdBatch*> m_idBatches;
    std::shared_ptr<const CLoadPlan> m_pPlan;
    size_t m_nRows = 0;
};

void SyncAll(CRun& run)
{
    for (auto& pWorker : run.workers)
        pWorker->Sync();
}

// After a step: the first failure in the one-thread loop's order, the
// reading thread's (at nFrontPlace) or a partition's, is rethrown, and
// the others are let go.
void RethrowFirst(CRun& run, std::exception_ptr pFront, size_t nFrontPlace)
{
    std::exception_ptr pFirst = pFront;
    size_t nFirst = nFrontPlace;
    for (auto& pWorker : run.workers) {
        if (!pWorker->Failed())
            continue;
        const size_t nPlace = pWorker->ErrorPlace();
        std::exception_ptr pError = pWorker->TakeError();
        if (!pFirst || nPlace < nFirst) {
            DropError(pFirst);
            pFirst = pError;
            nFirst = nPlace;
        } else {
            DropError(pError);
        }
    }
    if (pFirst)
        std::rethrow_exception(pFirst);
}

// Reads one file through the router; returns the number of records.
size_t LoadRouted(CRun& run, EPhase ePhase, const CPairRequest& request, const std::string& strPath,
                  const CInputOptions& input, CProgress& progress, const CLoadOptions& options)
{
    CRouter router(run, ePhase);
    router.SetFold(input.eFold);
    CLoadOptions load = options;
    load.pRouter = &router;
    std::exception_ptr pFront;
    try {
        // The load adds nothing to it: every record goes to a partition.
        CDatabase unused(request.schema);
        LoadRecords(unused, request.schema, strPath, progress, input, load);
    } catch (...) {
        pFront = std::current_exception();
    }
    // Rows handed over before a failure may hold an earlier one.
    router.Flush();
    SyncAll(run);
    RethrowFirst(run, pFront, IdPlace(router.Rows()));
    for (CPartitionOut& out : run.outs)
        out.ids = CIdShard();   // the next load's ids are its own
    return router.Rows();
}

// Runs task on every partition and waits for all.
void OnEveryPartition(CRun& run, const std::function<void(size_t, CPartitionWorker&)>& task)
{
    for (size_t i = 0; i < run.workers.size(); ++i)
        run.workers[i]->Push([i, &task](CPartitionWorker& worker) {
            if (!worker.Failed())
                task(i, worker);
        });
    SyncAll(run);
    RethrowFirst(run, nullptr, 0);
}

// Identity first: each record of B whose identity a record of A also
// carries pairs with it, and that record of A leaves its partition.
std::vector<bool> PairByIdentity(CRun& run, const std::vector<std::string>& identitiesA,
                                 const std::vector<std::string>& identitiesB)
{
    std::unordered_map<std::string, size_t> heldByA;   // identity -> place in A's order, the first holder's
    for (size_t nA = 0; nA < identitiesA.size(); ++nA)
        if (!identitiesA[nA].empty())
            heldByA.emplace(identitiesA[nA], nA);
    std::vector<bool> paired(run.pairing.pairs.size(), false);
    std::vector<std::vector<size_t>> takenA(run.workers.size());   // per partition, in B's order
    for (size_t nB = 0; nB < run.pairing.pairs.size(); ++nB) {
        if (nB >= identitiesB.size() || identitiesB[nB].empty())
            continue;
        const auto it = heldByA.find(identitiesB[nB]);
        if (it == heldByA.end())
            continue;
        CPair& pair = run.pairing.pairs[nB];
        pair.bPaired = pair.bByIdentity = true;
        pair.nA = it->second;
        pair.strA = run.idsA[it->second];
        takenA[run.partitionOfA[it->second]].push_back(it->second);
        heldByA.erase(it);   // an identity is held once on each side
        Claim(run.claims, pair.nA);
        paired[nB] = true;
    }
    OnEveryPartition(run, [&run, &takenA](size_t nPartition, CPartitionWorker& worker) {
        size_t nTaken = 0;
        try {
            for (; nTaken < takenA[nPartition].size(); ++nTaken) {
                const std::string& strA = run.idsA[takenA[nPartition][nTaken]];
                CKTranRec* pTaken = nullptr;
                CheckResult(worker.DbA().Db().GoToRecord(strA.c_str(), pTaken), "finding record '" + strA + "'");
                ReleaseCurrent(worker.DbA(), strA);
            }
        } catch (...) {
            worker.NoteError(takenA[nPartition][nTaken], std::current_exception());
        }
    });
    return paired;
}

// The held records of B that identity left unpaired, each asked for its
// twin in its partition, in B's order.
void PairHeld(CRun& run, const std::vector<bool>& paired)
{
    OnEveryPartition(run, [&run, &paired](size_t nPartition, CPartitionWorker& worker) {
        CPartitionOut& out = run.outs[nPartition];
        size_t nB = 0;
        try {
            for (CKTranRec* pRecord : out.held) {
                nB = pRecord->GetUserData();
                if (!paired[nB])
                    Query(worker, *pRecord, run.pairing.pairs[nB].strB, nB, out, run.claims);
            }
        } catch (...) {
            worker.NoteError(nB, std::current_exception());
        }
    });
}

void ListUnpairedA(CRun& run)
{
    OnEveryPartition(run, [&run](size_t nPartition, CPartitionWorker& worker) {
        try {
            CKTranRec* pRecord = nullptr;
            for (KRETURNCODE eMove = worker.DbA().Db().MoveFirst(pRecord); eMove == KRC_OK;
                 eMove = worker.DbA().Db().MoveNext(pRecord))
                if (run.claims[pRecord->GetUserData()] == 0)
                    run.outs[nPartition].unpaired.push_back(
                        CUnpaired{pRecord->GetUserData(), CDatabase::RecordId(*pRecord)});
        } catch (...) {
            worker.NoteError(0, std::current_exception());
        }
    });
    std::vector<CUnpaired> unpaired;
    for (CPartitionOut& out : run.outs)
        for (CUnpaired& one : out.unpaired)
            unpaired.push_back(std::move(one));
    std::sort(unpaired.begin(), unpaired.end(),
              [](const CUnpaired& a, const CUnpaired& b) { return a.nA < b.nA; });
    for (CUnpaired& one : unpaired)
        run.pairing.unpairedA.push_back(std::move(one.strA));
}

// Room for B's pairs, guessed from the files' sizes and A's records: the
// pairs are made on the reading thread, and growing them a doubling at a
// time moves every pair made so far.
void ReservePairs(CPairing& pairing, const CPairRequest& request, size_t nRecordsA)
{
    std::error_code error;
    const std::uintmax_t nBytesA = std::filesystem::file_size(request.strPathA, error);
    if (error || nBytesA == 0 || nRecordsA == 0)
        return;
    const std::uintmax_t nBytesB = std::filesystem::file_size(request.strPathB, error);
    if (error)
        return;
    const double dGuess = static_cast<double>(nBytesB) / static_cast<double>(nBytesA) * static_cast<double>(nRecordsA);
    // A guess far from the truth (B's records much longer or shorter than
    // A's) only costs what growing would.
    if (dGuess < 1e9)
        pairing.pairs.reserve(static_cast<size_t>(dGuess * 1.05) + 16);
}

} // namespace

size_t AvailableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<size_t>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

CPairing PairFilesThreaded(const CPairRequest& request, size_t nThreads)
{
    CProgress progress(request.bShowProgress);
    CRun run;
    run.bByIdentity = request.bByIdentity;
    // A process short of threads or address space pairs on the threads it
    // gets; with one, as one thread pairs.
    try {
        for (size_t i = 0; i < nThreads; ++i)
            run.workers.emplace_back(new CPartitionWorker(request.schema));
    } catch (const std::system_error&) {
    }
    if (run.workers.size() < 2) {
        run.workers.clear();
        CPairRequest single = request;
        single.nThreads = 1;
        return PairFiles(single);
    }
    run.outs.resize(run.workers.size());

    std::vector<std::string> identitiesA, identitiesB;
    CLoadOptions loadA;
    loadA.pValues = request.pValuesA;
    loadA.pStore = request.pStoreA;
    loadA.pnSkipped = &run.pairing.nSkippedA;
    loadA.pIdentities = request.bByIdentity ? &identitiesA : nullptr;
    const size_t nRecordsA = LoadRouted(run, EPhase::eLoadA, request, request.strPathA, request.input, progress, loadA);
    run.claims.assign(nRecordsA, 0);
    run.pairing.nRecordsA = static_cast<long>(nRecordsA);

    ReservePairs(run.pairing, request, nRecordsA);
    CLoadOptions loadB;
    loadB.pValues = request.pValuesB;
    loadB.pStore = request.pStoreB;
    loadB.pnSkipped = &run.pairing.nSkippedB;
    loadB.strTask = "pairing " + request.strPathB;
    loadB.pIdentities = request.bByIdentity ? &identitiesB : nullptr;
    LoadRouted(run, request.bByIdentity ? EPhase::eHoldB : EPhase::eQueryB, request, request.strPathB,
               request.InputB(), progress, loadB);
    if (request.bByIdentity)
        PairHeld(run, PairByIdentity(run, identitiesA, identitiesB));

    for (CPartitionOut& out : run.outs)
        for (CFound& found : out.found) {
            CPair& pair = run.pairing.pairs[found.nB];
            pair.bPaired = true;
            pair.nA = found.nA;
            pair.strA = std::move(found.strA);
        }
    run.pairing.nRecordsB = static_cast<long>(run.pairing.pairs.size());
    run.pairing.nClaimedTwice = static_cast<long>(std::count(run.claims.begin(), run.claims.end(), std::uint8_t{2}));
    if (request.bListUnpairedA)
        ListUnpairedA(run);
    CPairing pairing = std::move(run.pairing);
    run.workers.clear();
    return pairing;
}
