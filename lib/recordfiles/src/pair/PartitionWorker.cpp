#include "pair/PartitionWorker.h"

#include <utility>

#include "afxexcept.h"

namespace {

// Enough batches in flight to keep a worker busy while the reader fills the
// next ones, few enough that queued rows stay a small part of the memory.
constexpr size_t g_nMaxQueued = 16;

} // namespace

void DropError(std::exception_ptr pError) noexcept
{
    if (!pError)
        return;
    try {
        std::rethrow_exception(pError);
    } catch (CException* pException) {
        pException->Delete();
    } catch (...) {
    }
}

CPartitionWorker::CPartitionWorker(const CSchema& schema)
    : m_pDbA(new CDatabase(schema)), m_pDbB(new CDatabase(schema, *m_pDbA))
{
    m_thread = std::thread([this] { Run(); });
}

CPartitionWorker::~CPartitionWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
    DropError(m_pError);
}

void CPartitionWorker::Push(CTask task)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_tasks.size() >= g_nMaxQueued) {
        ++m_nWaiting;
        m_changed.wait(lock, [this] { return m_tasks.size() < g_nMaxQueued; });
        --m_nWaiting;
    }
    m_tasks.push_back(std::move(task));
    // A busy worker finds the task when it looks next: waking it costs a
    // call into the system for nothing.
    const bool bWake = m_bIdle;
    lock.unlock();
    if (bWake)
        m_changed.notify_all();
}

void CPartitionWorker::Sync()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_nWaiting;
    m_changed.wait(lock, [this] { return m_tasks.empty() && m_nRunning == 0; });
    --m_nWaiting;
}

void CPartitionWorker::NoteError(size_t nPlace, std::exception_ptr pError)
{
    if (m_bFailed && m_nErrorPlace <= nPlace) {
        DropError(pError);
        return;
    }
    DropError(m_pError);
    m_bFailed = true;
    m_nErrorPlace = nPlace;
    m_pError = std::move(pError);
}

std::exception_ptr CPartitionWorker::TakeError()
{
    std::exception_ptr pError = std::move(m_pError);
    m_pError = nullptr;
    m_bFailed = false;
    return pError;
}

void CPartitionWorker::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_bIdle = true;
        m_changed.wait(lock, [this] { return !m_tasks.empty() || m_bStopping; });
        m_bIdle = false;
        if (m_tasks.empty())
            break;
        CTask task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_nRunning = 1;
        const bool bWake = m_nWaiting > 0;   // a reader with a full queue, or Sync
        lock.unlock();
        if (bWake)
            m_changed.notify_all();
        // A task notes its failures itself, at their place; what escapes it
        // (memory running out on the way) is noted after every place.
        try {
            task(*this);
        } catch (...) {
            NoteError(static_cast<size_t>(-1), std::current_exception());
        }
        lock.lock();
        m_nRunning = 0;
        if (m_nWaiting > 0)
            m_changed.notify_all();
    }
    lock.unlock();
    // The databases are the thread's: released here, beside the other
    // partitions' (B's first, since it lives on A's field map).
    m_pDbB.reset();
    m_pDbA.reset();
}
