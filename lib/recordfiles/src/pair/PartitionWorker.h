// One thread with the databases of one partition: A's records of the
// partition, and B's while they are paired. Everything done to those
// databases is done on this thread, in the order it was asked for, so the
// databases need no locks; the thread that asks only waits for a full
// queue or for Sync.
#ifndef RECORDFILES_PAIR_PARTITIONWORKER_H
#define RECORDFILES_PAIR_PARTITIONWORKER_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "recordfiles/Load.h"
#include "recordfiles/Schema.h"

class CPartitionWorker {
public:
    using CTask = std::function<void(CPartitionWorker&)>;

    // Opens the two databases (on the calling thread: the module's
    // refusal is the caller's to see) and starts the thread. Throws
    // CKtranError when the module refuses a database, std::system_error
    // when no thread can be started.
    explicit CPartitionWorker(const CSchema& schema);
    // Finishes every task asked for, releases the databases on the worker's
    // thread and joins it.
    ~CPartitionWorker();

    CPartitionWorker(const CPartitionWorker&) = delete;
    CPartitionWorker& operator=(const CPartitionWorker&) = delete;

    // Queues a task; blocks while the queue is full, so that a fast reader
    // does not hold a whole file in queued rows.
    void Push(CTask task);
    // Waits until every task queued so far is done.
    void Sync();

    // For tasks, on the worker's thread.
    CDatabase& DbA() { return *m_pDbA; }
    CDatabase& DbB() { return *m_pDbB; }

    // A task that fails notes what it threw and the place in the task
    // order (a record's ordinal) where it did; the first place noted wins
    // and later tasks of the run are skipped (Failed). Read after Sync.
    void NoteError(size_t nPlace, std::exception_ptr pError);
    bool Failed() const { return m_bFailed; }
    size_t ErrorPlace() const { return m_nErrorPlace; }
    std::exception_ptr TakeError();

private:
    void Run();

    std::unique_ptr<CDatabase> m_pDbA;
    std::unique_ptr<CDatabase> m_pDbB;   // on A's field map, released first
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<CTask> m_tasks;
    size_t m_nRunning = 0;   // 1 while a task taken from the queue runs
    bool m_bIdle = false;    // the worker waits for a task
    size_t m_nWaiting = 0;   // threads waiting for room or for Sync
    bool m_bStopping = false;
    bool m_bFailed = false;
    size_t m_nErrorPlace = 0;
    std::exception_ptr m_pError;
    std::thread m_thread;
};

// Releases what an exception that is not rethrown holds: the class
// library's exceptions are thrown as pointers the catcher must delete.
void DropError(std::exception_ptr pError) noexcept;

#endif
