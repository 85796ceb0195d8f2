/*
 * Runs the CSV reader on a second thread and the row handler on the calling one, joined by a
 * bounded queue of row batches. The reading thread fills a batch and queues it; the calling thread
 * replays its rows in order and gives the emptied batch back for reuse. One mutex and one
 * condition variable cover the queue, the spares and the closed and aborted flags. The reading
 * thread uses the caller's locals by reference, so it is joined before the function returns or
 * rethrows.
 */
#include "load/PipedCsv.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "pair/RowBatch.h"

namespace {

constexpr size_t g_nPipeRows = 512;     // rows per batch
constexpr size_t g_nPipeBatches = 8;    // batches in flight

// Raised inside the reading thread to stop it when the calling thread has
// given up; never leaves that thread.
struct CStopReading {};

class CRowPipe {
public:
    // The reading thread's side.
    void Add(const CCsvRow& row)
    {
        if (!m_pFilling)
            m_pFilling = TakeSpare();
        m_pFilling->Add(row, nullptr, std::string(), CRowOrigin());
        if (m_pFilling->Size() >= g_nPipeRows)
            Hand();
    }

    // Raises nothing: the reading thread has nowhere to raise to. When
    // the last rows cannot be handed over (memory running out), that is
    // the failure reported.
    void Close(std::exception_ptr pError) noexcept
    {
        // After an abort, Hand throws CStopReading again for the leftover rows; swallowing it lets
        // the pipe close without an error.
        try {
            if (m_pFilling && m_pFilling->Size() > 0)
                Hand();
        } catch (const CStopReading&) {
        } catch (...) {
            if (!pError)
                pError = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bClosed = true;
        m_pError = pError;
        m_changed.notify_all();
    }

    // The calling thread's side: the next batch, or null at the end.
    std::unique_ptr<CRowBatch> Next()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Queued batches go out before the end is reported: with two left and m_bClosed set, two
        // calls give a batch and the third null.
        m_changed.wait(lock, [this] { return !m_full.empty() || m_bClosed; });
        if (m_full.empty())
            return nullptr;
        std::unique_ptr<CRowBatch> pBatch = std::move(m_full.front());
        m_full.pop_front();
        m_changed.notify_all();
        return pBatch;
    }

    void Recycle(std::unique_ptr<CRowBatch> pBatch)
    {
        pBatch->Clear();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_spare.push_back(std::move(pBatch));
    }

    void Abort()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bAborted = true;
        m_changed.notify_all();
    }

    // Takes no lock, so call it only once the reading thread is joined.
    std::exception_ptr Error() const { return m_pError; }

private:
    std::unique_ptr<CRowBatch> TakeSpare()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spare.empty())
            return std::unique_ptr<CRowBatch>(new CRowBatch);
        std::unique_ptr<CRowBatch> pBatch = std::move(m_spare.back());
        m_spare.pop_back();
        return pBatch;
    }

    void Hand()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Blocks while 8 batches (8 * 512 = 4096 rows) wait, which bounds the queue when the
        // handler is slower than the parser.
        m_changed.wait(lock, [this] { return m_full.size() < g_nPipeBatches || m_bAborted; });
        if (m_bAborted)
            throw CStopReading();
        m_full.push_back(std::move(m_pFilling));
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<CRowBatch>> m_full;
    std::vector<std::unique_ptr<CRowBatch>> m_spare;
    // Used without the lock; null once Hand has moved it away, which makes the next Add fetch
    // another.
    std::unique_ptr<CRowBatch> m_pFilling;   // the reading thread's
    bool m_bClosed = false;
    bool m_bAborted = false;
    std::exception_ptr m_pError;
};

} // namespace

bool ReadCsvPiped(const std::string& strPath, const CsvRowHandler& onRow, const CInputOptions& options)
{
    CRowPipe pipe;
    std::thread reader;
    try {
        reader = std::thread([&pipe, &strPath, &options] {
        try {
            ReadCsvInput(strPath, [&pipe](const CCsvRow& row) { pipe.Add(row); }, options);
            pipe.Close(nullptr);
        } catch (const CStopReading&) {
            pipe.Close(nullptr);
        } catch (...) {
            pipe.Close(std::current_exception());
        }
        });
    } catch (const std::system_error&) {
        // Reading errors are caught inside the lambda, so this one comes from starting the thread.
        return false;
    }
    CCsvRow row;
    std::string strUnused;
    CRowOrigin origin;
    try {
        while (std::unique_ptr<CRowBatch> pBatch = pipe.Next()) {
            for (size_t i = 0; i < pBatch->Size(); ++i) {
                pBatch->Get(i, row, strUnused, origin);
                onRow(row);
            }
            pipe.Recycle(std::move(pBatch));
        }
    } catch (...) {
        // Must precede the join: the reading thread may be waiting in Hand on a full queue, and
        // nobody takes batches any more.
        pipe.Abort();
        reader.join();
        throw;
    }
    reader.join();
    if (pipe.Error())
        std::rethrow_exception(pipe.Error());
    return true;
}
