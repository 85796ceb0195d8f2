// The bare join written for speed, as the floor that `ktran pair` is weighed
// against: no CSV library and no rows. It reads each file in large blocks,
// cuts records and cells itself (RFC 4180: quoted cells with doubled quotes
// and line ends inside them, LF or CRLF line ends), and keeps of A only what
// a join needs: for each key, the first record of A that has it, as its key
// and its id. The key is the lenient normalisation of the compared fields
// (the strip set of KMatchRules.h dropped, A to Z lower-cased, every other
// byte as it is), one open-addressing table maps it to that record, and B is
// paired as it is read.
//
//   ktran_fastjoin A.csv B.csv first,last,email,...
//
// Prints "b-id<TAB>a-id" (or "-") per record of B, in B's order, and the
// summary line of ktran_hashjoin on stderr. An empty unquoted cell is no
// value, and a record with a compared field without a value pairs with
// nothing (a quoted "" is a value, the empty text); a record of A without a
// key, or whose key an earlier record of A already has, is not kept at all.
// Blank lines are skipped. The compared fields are joined with a NUL byte,
// which no stored text can hold.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "KMatchRules.h"

// The reader's block; a small one tests records cut across blocks.
#ifndef KTRAN_FASTJOIN_BLOCK
#define KTRAN_FASTJOIN_BLOCK (1 << 22)
#endif

namespace {

// What each byte becomes in a key: itself, its lower case (A to Z), or
// nothing (-1, the strip set).
struct CNormTable {
    int16_t an[256];
    CNormTable()
    {
        for (int n = 0; n < 256; ++n)
            an[n] = static_cast<int16_t>(n >= 'A' && n <= 'Z' ? n - 'A' + 'a' : n);
        for (const char* pch = g_szMatchStripSet; *pch != '\0'; ++pch)
            an[static_cast<unsigned char>(*pch)] = -1;
    }
};
const CNormTable g_norm;

// Appends the normalised bytes of [p, p + n) to pOut; returns the new end.
inline char* Normalise(const char* p, size_t n, char* pOut)
{
    for (const char* pEnd = p + n; p != pEnd; ++p) {
        const int16_t c = g_norm.an[static_cast<unsigned char>(*p)];
        *pOut = static_cast<char>(c);
        pOut += c >= 0;
    }
    return pOut;
}

inline uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// Eight bytes at a time; the tail read in one word too.
inline uint64_t Hash(const char* p, size_t n)
{
    uint64_t h = 0x9e3779b97f4a7c15ULL ^ (n * 0x100000001b3ULL);
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0x9e3779b97f4a7c15ULL;
        h ^= h >> 29;
    }
    if (n > 0) {
        uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ w) * 0x9e3779b97f4a7c15ULL;
    }
    return Mix(h);
}

// Reads a file in blocks and hands out whole records; a record that runs
// past the block is moved to the front and the block refilled (the buffer
// grows for a record longer than it).
class CRecordReader {
public:
    explicit CRecordReader(const char* pszPath) : m_fd(::open(pszPath, O_RDONLY)), m_buffer(KTRAN_FASTJOIN_BLOCK)
    {
        if (m_fd >= 0)
            ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~CRecordReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool IsOpen() const { return m_fd >= 0; }
    // Gives the block back, once the file is read.
    void Release()
    {
        std::vector<char>().swap(m_buffer);
        std::vector<char>().swap(m_unquoted);
    }
    bool Failed() const { return m_bFailed; }

    // The cells of the next record: each cell's text (unquoted, with doubled
    // quotes undone in scratch space) and whether it has a value. False at
    // the end of the file.
    bool Next(std::vector<std::string_view>& cells, std::vector<char>& present)
    {
        for (;;) {
            const int n = Parse(cells, present);
            if (n > 0)
                return true;
            if (m_bFailed)
                return false;
            if (n == 0 && m_nPos < m_nEnd)
                continue;   // a blank line
            if (m_bEof)
                return false;
            Refill();
        }
    }

private:
    // 1: a record was cut; 0: only a blank line or nothing; -1: the record
    // runs past the data read so far (and the file goes on).
    int Parse(std::vector<std::string_view>& cells, std::vector<char>& present)
    {
        cells.clear();
        present.clear();
        m_unquoted.clear();
        const char* const pBegin = m_buffer.data();
        const char* p = pBegin + m_nPos;
        const char* const pEnd = pBegin + m_nEnd;
        if (p == pEnd)
            return 0;
        if (*p == '\n' || (*p == '\r' && p + 1 < pEnd && p[1] == '\n')) {
            m_nPos += *p == '\n' ? 1 : 2;
            return 0;
        }
        // Doubled quotes are undone into m_unquoted; the views into it are
        // fixed after the record, once it no longer moves.
        std::vector<std::pair<size_t, size_t>> fixups;
        for (;;) {
            if (p < pEnd && *p == '"') {
                ++p;
                const char* pStart = p;
                bool bCopied = false;
                size_t nFirst = 0;
                for (;;) {
                    const char* pQuote = static_cast<const char*>(std::memchr(p, '"', pEnd - p));
                    if (pQuote == nullptr || pQuote + 1 == pEnd) {
                        if (!m_bEof)
                            return -1;
                        if (pQuote == nullptr) {
                            m_bFailed = true;   // an unclosed quote
                            return 0;
                        }
                    }
                    if (pQuote + 1 < pEnd && pQuote[1] == '"') {
                        if (!bCopied) {
                            nFirst = m_unquoted.size();
                            bCopied = true;
                        }
                        m_unquoted.insert(m_unquoted.end(), p, pQuote + 1);
                        p = pQuote + 2;
                        continue;
                    }
                    if (bCopied) {
                        m_unquoted.insert(m_unquoted.end(), p, pQuote);
                        fixups.emplace_back(cells.size(), nFirst);
                        cells.emplace_back(nullptr, m_unquoted.size() - nFirst);
                    } else {
                        cells.emplace_back(pStart, pQuote - pStart);
                    }
                    present.push_back(1);
                    p = pQuote + 1;
                    break;
                }
            } else {
                const char* pStart = p;
                while (p < pEnd && *p != ',' && *p != '\n')
                    ++p;
                if (p == pEnd && !m_bEof)
                    return -1;
                const char* pStop = p;
                if (p < pEnd && *p == '\n' && pStop > pStart && pStop[-1] == '\r')
                    --pStop;
                cells.emplace_back(pStart, pStop - pStart);
                present.push_back(pStop > pStart);
            }
            // After a cell: a comma, a line end, the end of the file (or
            // stray bytes after a closing quote, taken as the cell's end).
            if (p < pEnd && *p == ',') {
                ++p;
                if (p == pEnd && !m_bEof)
                    return -1;
                if (p == pEnd) {
                    cells.emplace_back(p, 0);
                    present.push_back(0);
                    break;
                }
                continue;
            }
            if (p < pEnd && *p == '\r' && p + 1 < pEnd && p[1] == '\n')
                ++p;
            if (p < pEnd && *p == '\n') {
                ++p;
                break;
            }
            if (p == pEnd) {
                if (!m_bEof)
                    return -1;
                break;
            }
            while (p < pEnd && *p != ',' && *p != '\n')
                ++p;
            if (p < pEnd && *p == ',') {
                ++p;
                continue;
            }
            if (p < pEnd)
                ++p;
            break;
        }
        for (const auto& fix : fixups)
            cells[fix.first] = std::string_view(m_unquoted.data() + fix.second, cells[fix.first].size());
        m_nPos = p - pBegin;
        return 1;
    }

    void Refill()
    {
        const size_t nKeep = m_nEnd - m_nPos;
        if (nKeep > 0 && m_nPos > 0)
            std::memmove(m_buffer.data(), m_buffer.data() + m_nPos, nKeep);
        m_nPos = 0;
        m_nEnd = nKeep;
        if (m_nEnd == m_buffer.size())
            m_buffer.resize(m_buffer.size() * 2);
        const ssize_t n = ::read(m_fd, m_buffer.data() + m_nEnd, m_buffer.size() - m_nEnd);
        if (n < 0)
            m_bFailed = true;
        if (n <= 0)
            m_bEof = true;
        else
            m_nEnd += static_cast<size_t>(n);
    }

    int m_fd;
    std::vector<char> m_buffer;
    std::vector<char> m_unquoted;
    size_t m_nPos = 0, m_nEnd = 0;
    bool m_bEof = false, m_bFailed = false;
};

// Where the compared fields and the id are in a file's records.
struct CLayout {
    std::vector<size_t> compared;
    size_t nId = 0;
    size_t nLast = 0;   // the last cell any of them needs
};

bool LayoutOf(const std::vector<std::string_view>& header, const std::vector<std::string>& names, CLayout& layout)
{
    auto find = [&](std::string_view name, size_t& nIndex) {
        for (nIndex = 0; nIndex < header.size(); ++nIndex)
            if (header[nIndex] == name)
                return true;
        return false;
    };
    for (const std::string& strName : names) {
        size_t nIndex = 0;
        if (!find(strName, nIndex))
            return false;
        layout.compared.push_back(nIndex);
        layout.nLast = std::max(layout.nLast, nIndex);
    }
    if (!find("_id", layout.nId))
        return false;
    layout.nLast = std::max(layout.nLast, layout.nId);
    return true;
}

// Up to s_nBatch records at a time, their keys and ids copied out of the
// reader's block: the table is asked for all of them at once, so that the
// memory reads of one overlap those of the others.
struct CBatch {
    static constexpr size_t s_nBatch = 32;
    struct CEntry {
        size_t nKey, nKeyLength, nId, nIdLength;
        bool bKey;   // false: a compared field has no value
        uint64_t h;
    };
    CEntry aEntry[s_nBatch];
    size_t nCount = 0;
    std::vector<char> bytes;

    bool Full() const { return nCount == s_nBatch; }
    void Clear()
    {
        nCount = 0;
        bytes.clear();
    }
    const char* Key(const CEntry& e) const { return bytes.data() + e.nKey; }
    std::string_view Id(const CEntry& e) const { return std::string_view(bytes.data() + e.nId, e.nIdLength); }

    // Adds a record: its key (the compared fields normalised, each followed
    // by a NUL byte) and its id.
    void Add(const std::vector<std::string_view>& cells, const std::vector<char>& present, const CLayout& layout)
    {
        CEntry& e = aEntry[nCount++];
        const std::string_view id = layout.nId < cells.size() ? cells[layout.nId] : std::string_view();
        size_t nMax = id.size();
        e.bKey = true;
        for (size_t nColumn : layout.compared) {
            if (nColumn >= cells.size() || !present[nColumn]) {
                e.bKey = false;
                break;
            }
            nMax += cells[nColumn].size() + 1;
        }
        const size_t nStart = bytes.size();
        bytes.resize(nStart + nMax);
        char* const pBase = bytes.data();
        char* pOut = pBase + nStart;
        std::memcpy(pOut, id.data(), id.size());
        e.nId = nStart;
        e.nIdLength = id.size();
        pOut += id.size();
        e.nKey = pOut - pBase;
        if (e.bKey) {
            for (size_t nColumn : layout.compared) {
                pOut = Normalise(cells[nColumn].data(), cells[nColumn].size(), pOut);
                *pOut++ = '\0';
            }
            e.nKeyLength = (pOut - pBase) - e.nKey;
            e.h = Hash(pBase + e.nKey, e.nKeyLength);
        }
        bytes.resize(pOut - pBase);
    }
};

// A's kept records, one after the other in one block: the key's length
// (4 bytes), the id's length (4 bytes), the key, the id.
class CIndex {
public:
    // nExpected records, whose keys and ids take at most nBytes: the block
    // is reserved at once (untouched pages cost no memory), so that it is
    // never copied as it grows.
    CIndex(size_t nExpected, size_t nBytes)
    {
        m_store.reserve(nBytes);
        size_t nSlots = 1024;
        while (nSlots < nExpected + nExpected / 2)
            nSlots *= 2;
        m_slots.assign(nSlots, 0);
        m_nMask = nSlots - 1;
    }

    // Keeps the record unless its key is there already (the first in file
    // order stays).
    void Add(uint64_t h, const char* pKey, size_t nKey, std::string_view id)
    {
        uint64_t* pSlot = Find(h, pKey, nKey);
        if (*pSlot != 0)
            return;
        const size_t nOffset = m_store.size();
        m_store.resize(nOffset + 8 + nKey + id.size());
        char* p = m_store.data() + nOffset;
        const uint32_t anLength[2] = {static_cast<uint32_t>(nKey), static_cast<uint32_t>(id.size())};
        std::memcpy(p, anLength, 8);
        std::memcpy(p + 8, pKey, nKey);
        std::memcpy(p + 8 + nKey, id.data(), id.size());
        *pSlot = Slot(h, nOffset);
        if (++m_nCount * 3 > m_slots.size() * 2)
            Grow();
    }

    // The id of the record kept under the key, or an empty view.
    std::string_view Lookup(uint64_t h, const char* pKey, size_t nKey) const
    {
        const uint64_t* pSlot = const_cast<CIndex*>(this)->Find(h, pKey, nKey);
        if (*pSlot == 0)
            return {};
        const char* p = m_store.data() + (*pSlot & s_nOffsetMask) - 1;
        uint32_t anLength[2];
        std::memcpy(anLength, p, 8);
        return std::string_view(p + 8 + anLength[0], anLength[1]);
    }

    // Asks for the slot where a search for the hash starts.
    void HintSlot(uint64_t h) const { __builtin_prefetch(&m_slots[h & m_nMask]); }

    // Asks for the record of the first slot whose tag is the hash's (the
    // slots asked for by HintSlot have arrived by then).
    void HintRecord(uint64_t h) const
    {
        const uint64_t nTag = h & ~s_nOffsetMask;
        for (size_t n = h & m_nMask;; n = (n + 1) & m_nMask) {
            const uint64_t slot = m_slots[n];
            if (slot == 0)
                return;
            if ((slot & ~s_nOffsetMask) == nTag) {
                __builtin_prefetch(m_store.data() + (slot & s_nOffsetMask) - 1);
                return;
            }
        }
    }

    size_t Count() const { return m_nCount; }
    size_t StoreBytes() const { return m_store.size(); }
    size_t TableBytes() const { return m_slots.size() * sizeof(uint64_t); }

private:
    // A slot holds the record's offset + 1 in its low 40 bits and the top
    // 24 bits of the key's hash above them; 0 is an empty slot.
    static constexpr uint64_t s_nOffsetMask = (uint64_t(1) << 40) - 1;
    static uint64_t Slot(uint64_t h, size_t nOffset) { return (h & ~s_nOffsetMask) | (nOffset + 1); }

    uint64_t* Find(uint64_t h, const char* pKey, size_t nKey)
    {
        const uint64_t nTag = h & ~s_nOffsetMask;
        for (size_t n = h & m_nMask;; n = (n + 1) & m_nMask) {
            uint64_t& slot = m_slots[n];
            if (slot == 0)
                return &slot;
            if ((slot & ~s_nOffsetMask) != nTag)
                continue;
            const char* p = m_store.data() + (slot & s_nOffsetMask) - 1;
            uint32_t nLength;
            std::memcpy(&nLength, p, 4);
            if (nLength == nKey && std::memcmp(p + 8, pKey, nKey) == 0)
                return &slot;
        }
    }

    void Grow()
    {
        std::vector<uint64_t> old(m_slots.size() * 2, 0);
        old.swap(m_slots);
        m_nMask = m_slots.size() - 1;
        for (uint64_t slot : old) {
            if (slot == 0)
                continue;
            const char* p = m_store.data() + (slot & s_nOffsetMask) - 1;
            uint32_t nLength;
            std::memcpy(&nLength, p, 4);
            const uint64_t h = Hash(p + 8, nLength);
            size_t n = h & m_nMask;
            while (m_slots[n] != 0)
                n = (n + 1) & m_nMask;
            m_slots[n] = slot;
        }
    }

    std::vector<uint64_t> m_slots;
    std::vector<char> m_store;
    size_t m_nMask = 0;
    size_t m_nCount = 0;
};

std::vector<std::string> SplitList(const char* psz)
{
    std::vector<std::string> items(1);
    for (; *psz != '\0'; ++psz) {
        if (*psz == ',')
            items.emplace_back();
        else
            items.back() += *psz;
    }
    return items;
}

// A guess at a file's record count, from its size and the lines of its
// first MiB, and its size; so that the table seldom grows.
void Estimate(const char* pszPath, size_t& nRecords, size_t& nBytes)
{
    nRecords = nBytes = 0;
    const int fd = ::open(pszPath, O_RDONLY);
    if (fd < 0)
        return;
    const off_t nSize = ::lseek(fd, 0, SEEK_END);
    std::vector<char> head(1 << 20);
    const ssize_t nRead = ::pread(fd, head.data(), head.size(), 0);
    ::close(fd);
    if (nSize <= 0 || nRead <= 0)
        return;
    const size_t nLines = static_cast<size_t>(std::count(head.begin(), head.begin() + nRead, '\n'));
    nBytes = static_cast<size_t>(nSize);
    nRecords = nBytes / (static_cast<size_t>(nRead) / (nLines + 1) + 1) + 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s A.csv B.csv field,field,...\n", argv[0]);
        return 1;
    }
    const std::vector<std::string> names = SplitList(argv[3]);
    std::vector<std::string_view> cells;
    std::vector<char> present;
    CBatch batch;

    CRecordReader readerA(argv[1]);
    CLayout layoutA;
    if (!readerA.IsOpen() || !readerA.Next(cells, present) || !LayoutOf(cells, names, layoutA)) {
        std::fprintf(stderr, "cannot read A, or a column is missing in it\n");
        return 2;
    }
    size_t nExpected = 0, nSizeA = 0;
    Estimate(argv[1], nExpected, nSizeA);
    CIndex index(nExpected, nSizeA);
    size_t nRowsA = 0;
    auto addBatch = [&] {
        for (size_t n = 0; n < batch.nCount; ++n)
            if (batch.aEntry[n].bKey)
                index.HintSlot(batch.aEntry[n].h);
        for (size_t n = 0; n < batch.nCount; ++n) {
            const CBatch::CEntry& e = batch.aEntry[n];
            if (e.bKey)
                index.Add(e.h, batch.Key(e), e.nKeyLength, batch.Id(e));
        }
        batch.Clear();
    };
    for (bool bMore = true; bMore;) {
        bMore = readerA.Next(cells, present);
        if (bMore) {
            ++nRowsA;
            batch.Add(cells, present, layoutA);
        }
        if (batch.Full() || !bMore)
            addBatch();
    }
    if (readerA.Failed()) {
        std::fprintf(stderr, "cannot read A\n");
        return 2;
    }
    readerA.Release();

    CRecordReader readerB(argv[2]);
    CLayout layoutB;
    if (!readerB.IsOpen() || !readerB.Next(cells, present) || !LayoutOf(cells, names, layoutB)) {
        std::fprintf(stderr, "cannot read B, or a column is missing in it\n");
        return 2;
    }
    std::string out;
    out.reserve(1 << 20);
    size_t nRowsB = 0, nPaired = 0;
    auto pairBatch = [&] {
        for (size_t n = 0; n < batch.nCount; ++n)
            if (batch.aEntry[n].bKey)
                index.HintSlot(batch.aEntry[n].h);
        for (size_t n = 0; n < batch.nCount; ++n)
            if (batch.aEntry[n].bKey)
                index.HintRecord(batch.aEntry[n].h);
        for (size_t n = 0; n < batch.nCount; ++n) {
            const CBatch::CEntry& e = batch.aEntry[n];
            const std::string_view idB = batch.Id(e);
            out.append(idB.data(), idB.size());
            out += '\t';
            const std::string_view idA = e.bKey ? index.Lookup(e.h, batch.Key(e), e.nKeyLength) : std::string_view();
            if (idA.data() != nullptr) {
                out.append(idA.data(), idA.size());
                ++nPaired;
            } else {
                out += '-';
            }
            out += '\n';
        }
        batch.Clear();
        if (out.size() >= (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    };
    for (bool bMore = true; bMore;) {
        bMore = readerB.Next(cells, present);
        if (bMore) {
            ++nRowsB;
            batch.Add(cells, present, layoutB);
        }
        if (batch.Full() || !bMore)
            pairBatch();
    }
    if (readerB.Failed()) {
        std::fprintf(stderr, "cannot read B\n");
        return 2;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "A: %zu records, B: %zu records, paired: %zu, unpaired: %zu\n", nRowsA, nRowsB, nPaired,
                 nRowsB - nPaired);
    std::fprintf(stderr, "kept of A: %zu keys with their ids, %.1f MB, in a table of %.1f MB\n", index.Count(),
                 index.StoreBytes() / 1e6, index.TableBytes() / 1e6);
    return 0;
}
