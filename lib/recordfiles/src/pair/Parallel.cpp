/*
 * Runs doBlock for the block numbers below nBlocks on the calling thread and up to nThreads - 1
 * others, which draw numbers from a shared counter until it runs out or a block throws.
 */
#include "recordfiles/Parallel.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

void ForEachBlock(size_t nBlocks, size_t nThreads, const std::function<void(size_t nBlock)>& doBlock)
{
    if (nThreads > nBlocks)
        nThreads = nBlocks;
    if (nThreads <= 1) {
        for (size_t nBlock = 0; nBlock < nBlocks; ++nBlock)
            doBlock(nBlock);
        return;
    }
    std::atomic<size_t> nNext{0};
    std::atomic<bool> bFailed{false};
    std::mutex mutex;
    size_t nFailedBlock = nBlocks;
    std::exception_ptr pError;
    const auto work = [&]() {
        // Numbers are drawn in rising order and a drawn block is always run, so the blocks below a
        // failed one still get their turn and the lowest failure is the one kept.
        for (size_t nBlock; !bFailed.load() && (nBlock = nNext.fetch_add(1)) < nBlocks;) {
            try {
                doBlock(nBlock);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(mutex);
                if (nBlock < nFailedBlock) {
                    nFailedBlock = nBlock;
                    pError = std::current_exception();
                }
                bFailed.store(true);
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(nThreads - 1);
    try {
        for (size_t i = 1; i < nThreads; ++i)
            threads.emplace_back(work);
    } catch (...) {
        // No thread to spare: the ones there are do the work.
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    // Needs no lock, since the other threads are joined by now.
    if (pError)
        std::rethrow_exception(pError);
}
