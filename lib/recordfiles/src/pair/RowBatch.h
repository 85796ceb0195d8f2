// Rows on their way from the reading thread to the thread that builds
// their records: packed into one buffer per batch, so that handing over a
// few hundred rows costs two allocations instead of one per cell.
#ifndef RECORDFILES_PAIR_ROWBATCH_H
#define RECORDFILES_PAIR_ROWBATCH_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recordfiles/Input.h"

// Where a routed row came from, besides its cells.
struct CRowOrigin {
    size_t nOrdinal = 0;    // its record's place in the load, from 0
    size_t nFile = 0;       // the file, by its place in the load's files
    size_t nIdColumn = 0;   // the column a refusal to add the record names
};

class CRowBatch {
public:
    // Keeps the row's cells (only those that *pKept marks, the others as
    // empty cells; every one when pKept is null), its line, its id and
    // origin.
    void Add(const CCsvRow& row, const std::vector<bool>* pKept, const std::string& strId, const CRowOrigin& origin);

    size_t Size() const { return m_rows.size(); }
    // Empties the batch and keeps its room, for the next rows.
    void Clear()
    {
        m_rows.clear();
        m_bytes.clear();
    }

    // The i-th row added, into row and strId (whose strings are reused).
    void Get(size_t i, CCsvRow& row, std::string& strId, CRowOrigin& origin) const;

private:
    struct CPacked {
        CRowOrigin origin;
        long nLine;
        size_t nOffset;   // of its id, then its cells, in m_bytes
        std::uint32_t nCells;
    };

    void PutText(const std::string& strText);
    void GetText(size_t& nOffset, std::string& strText) const;

    std::vector<CPacked> m_rows;
    std::string m_bytes;   // per text: its length (4 bytes), its flag byte, its bytes
};

#endif
