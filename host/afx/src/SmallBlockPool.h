// The allocator's pool for small blocks.
//
// A database holds millions of tiny blocks (value cells, short texts, list
// nodes, map associations); the C runtime's heap puts a header on each and
// rounds it up to 32 bytes at least, which more than doubles what a record
// costs. The pool hands out blocks of a few fixed sizes, 8 bytes apart, from
// slabs that each serve one size, so a block costs its size and nothing more.
//
// Threads may share it (each working on objects of its own). Under a memory
// checker it is switched off, so that every block is the checker's own and a
// block not released is reported as a leak.
#ifndef KTRAN_SMALLBLOCKPOOL_H
#define KTRAN_SMALLBLOCKPOOL_H

#include <cstddef>

namespace afxpool {

// Whether blocks of nBytes come from the pool.
bool Serves(std::size_t nBytes) noexcept;

// A block of at least nBytes (which Serves), or null when the pool has no
// memory left: the caller then takes the block from the heap.
void* Alloc(std::size_t nBytes) noexcept;

// Gives p back when it is a pool block; false when it is not.
bool Free(void* p) noexcept;

// Bytes of the blocks now handed out.
std::size_t BytesInUse() noexcept;

}  // namespace afxpool

#endif
