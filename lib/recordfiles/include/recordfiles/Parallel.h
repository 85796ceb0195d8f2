// Work split into numbered blocks, done on several threads: for the steps
// of a diff that look at each record on its own once the records are read.
#ifndef RECORDFILES_PARALLEL_H
#define RECORDFILES_PARALLEL_H

#include <cstddef>
#include <functional>

// Calls doBlock(nBlock) once for every nBlock in [0, nBlocks), on up to
// nThreads threads, the calling one among them (nThreads 0 or 1: on the
// calling thread alone, in order); returns when every call has returned.
// Calls may run in any order and at the same time, so doBlock must only
// touch what its block owns. When a call throws, blocks not yet started
// are left undone, and of the calls that threw, what the one with the
// lowest block number threw is rethrown.
void ForEachBlock(size_t nBlocks, size_t nThreads, const std::function<void(size_t nBlock)>& doBlock);

#endif
