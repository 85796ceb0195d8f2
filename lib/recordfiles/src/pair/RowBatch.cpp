/*
 * Packs rows into one byte string and reads them back by position: the id, then per cell a flag
 * byte and its text, each text behind its length. Nothing in the bytes marks what comes next, so
 * Get must read in the order Add writes.
 */
#include "pair/RowBatch.h"

#include <cstring>

void CRowBatch::PutText(const std::string& strText)
{
    const std::uint32_t nLength = static_cast<std::uint32_t>(strText.size());
    char achLength[sizeof nLength];
    std::memcpy(achLength, &nLength, sizeof nLength);
    m_bytes.append(achLength, sizeof nLength);
    m_bytes.append(strText);
}

void CRowBatch::GetText(size_t& nOffset, std::string& strText) const
{
    std::uint32_t nLength = 0;
    std::memcpy(&nLength, m_bytes.data() + nOffset, sizeof nLength);
    nOffset += sizeof nLength;
    strText.assign(m_bytes, nOffset, nLength);
    nOffset += nLength;
}

void CRowBatch::Add(const CCsvRow& row, const std::vector<bool>* pKept, const std::string& strId,
                    const CRowOrigin& origin)
{
    // Taken before the id goes in, so the offset is the row's start: id "A7" and one cell "x" fill
    // 4 + 2 + 1 + 4 + 1 = 12 bytes.
    m_rows.push_back(CPacked{origin, row.nLine, m_bytes.size(), static_cast<std::uint32_t>(row.cells.size())});
    PutText(strId);
    static const std::string s_strNone;
    for (size_t i = 0; i < row.cells.size(); ++i) {
        // A column past the end of pKept is dropped too, yet still writes its flag and a zero
        // length, so nCells stays true.
        const bool bKeep = pKept == nullptr || (i < pKept->size() && (*pKept)[i]);
        m_bytes.push_back(bKeep && row.cells[i].bEmpty ? 1 : 0);
        PutText(bKeep ? row.cells[i].strText : s_strNone);
    }
}

void CRowBatch::Get(size_t i, CCsvRow& row, std::string& strId, CRowOrigin& origin) const
{
    const CPacked& packed = m_rows[i];
    origin = packed.origin;
    row.nLine = packed.nLine;
    row.cells.resize(packed.nCells);
    size_t nOffset = packed.nOffset;
    GetText(nOffset, strId);
    for (CCsvCell& cell : row.cells) {
        cell.bEmpty = m_bytes[nOffset++] != 0;
        GetText(nOffset, cell.strText);
    }
}
