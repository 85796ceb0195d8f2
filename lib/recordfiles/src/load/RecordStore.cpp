/*
 * Packs loaded records into large character blocks and reads them back as views into those bytes.
 * A record arrives either whole through Add, or through Begin, which lends a scratch record to
 * fill, and Commit, which adds it. Add measures the record, takes that many bytes from Reserve and
 * writes them in the order that Get, Value and Id read, so a change to the layout has to be made
 * in the measuring, writing, reading and skipping code together. The views borrow the store's
 * bytes and must not outlive it.
 */
#include "recordfiles/RecordStore.h"

#include <cstdint>
#include <cstring>
#include <utility>

// A record, packed: its id (length, bytes), its status (one byte), then for
// each kept field a tag (0: absent and empty; else 1 + (length << 2 |
// folded << 1 | present)), the cell's bytes, and for a folded value the
// stored text (length, bytes); then, when others are kept, their count
// and each name and text (length, bytes). Lengths are LEB128.

namespace {

constexpr size_t g_nBlockSize = size_t(1) << 20;

// Seven bits go in a byte, so 127 takes one byte and 128 two; the count must match what PutVarint
// writes.
size_t VarintSize(size_t nValue)
{
    size_t nBytes = 1;
    for (; nValue >= 0x80; nValue >>= 7)
        ++nBytes;
    return nBytes;
}

char* PutVarint(char* pch, size_t nValue)
{
    // Low seven bits first, with the high bit set on each byte but the last: 300 becomes 0xAC
    // 0x02.
    for (; nValue >= 0x80; nValue >>= 7)
        *pch++ = static_cast<char>((nValue & 0x7F) | 0x80);
    *pch++ = static_cast<char>(nValue);
    return pch;
}

inline const char* GetVarint(const char* pch, size_t& nValue)
{
    // Plain char may be signed, so the cast keeps bytes of 0x80 and up from passing as small
    // numbers. Numbers under 128 end here without the loop.
    if (static_cast<unsigned char>(*pch) < 0x80) {
        nValue = static_cast<unsigned char>(*pch);
        return pch + 1;
    }
    nValue = 0;
    for (unsigned nShift = 0;; nShift += 7) {
        const auto byte = static_cast<unsigned char>(*pch++);
        nValue |= static_cast<size_t>(byte & 0x7F) << nShift;
        if (byte < 0x80)
            return pch;
    }
}

char* PutText(char* pch, const std::string& strText)
{
    pch = PutVarint(pch, strText.size());
    std::memcpy(pch, strText.data(), strText.size());
    return pch + strText.size();
}

const char* GetText(const char* pch, std::string_view& strText)
{
    size_t nLength = 0;
    pch = GetVarint(pch, nLength);
    strText = std::string_view(pch, nLength);
    return pch + nLength;
}

size_t TextSize(const std::string& strText) { return VarintSize(strText.size()) + strText.size(); }

size_t ValueTag(const CLoadedValue& value)
{
    if (!value.bPresent && value.strRaw.empty() && !value.bFolded)
        return 0;
    // The 1 added keeps 0 free for absent and empty: a present, unfolded "abc" gives 1 + (12 | 1)
    // = 14, a present empty value 2.
    return 1 + ((value.strRaw.size() << 2) | (value.bFolded ? 2u : 0u) | (value.bPresent ? 1u : 0u));
}

// Reads one value at pch into value; returns where the next one starts.
inline const char* GetValue(const char* pch, CValueView& value)
{
    size_t nTag = 0;
    pch = GetVarint(pch, nTag);
    if (nTag == 0) {
        value = CValueView();
        return pch;
    }
    // Undoes the 1 that ValueTag added: 14 becomes 13, which is length 3, not folded, present.
    --nTag;
    const size_t nLength = nTag >> 2;
    value.bPresent = (nTag & 1) != 0;
    value.strRaw = std::string_view(pch, nLength);
    pch += nLength;
    if ((nTag & 2) != 0)
        return GetText(pch, value.strStored);
    // Only a folded value has a second text; otherwise both views share the same bytes.
    value.strStored = value.strRaw;
    return pch;
}

// Must step over exactly the bytes GetValue reads, or Value would start in the middle of another
// field.
const char* SkipValue(const char* pch)
{
    size_t nTag = 0;
    pch = GetVarint(pch, nTag);
    if (nTag == 0)
        return pch;
    --nTag;
    pch += nTag >> 2;
    if ((nTag & 2) != 0) {
        size_t nLength = 0;
        pch = GetVarint(pch, nLength);
        pch += nLength;
    }
    return pch;
}

} // namespace

CValueView ViewOf(const CLoadedValue& value)
{
    CValueView view;
    view.bPresent = value.bPresent;
    view.strRaw = value.strRaw;
    view.strStored = value.Stored();
    return view;
}

CRecordStore::CRecordStore(size_t nFields, std::vector<bool> kept, bool bKeepOthers)
    : m_nFields(nFields), m_kept(std::move(kept)), m_bKeepsAll(true), m_bKeepOthers(bKeepOthers)
{
    for (size_t nField = 0; nField < m_kept.size() && nField < nFields; ++nField)
        m_bKeepsAll = m_bKeepsAll && m_kept[nField];
    // An empty list counts as keeping every field, while a shorter one does not: two true entries
    // for three fields end up false here.
    if (m_kept.size() < nFields && !m_kept.empty())
        m_bKeepsAll = false;
}

CRecordStore::~CRecordStore() = default;

char* CRecordStore::Reserve(size_t nBytes)
{
    // The used bytes never exceed the block's size, so the subtraction cannot wrap. What is left
    // of the old block stays unused.
    if (m_blocks.empty() || m_nBlockSize - m_nBlockUsed < nBytes) {
        // A record never spans two blocks; one larger than a block has a
        // block of its own.
        m_nBlockSize = nBytes > g_nBlockSize ? nBytes : g_nBlockSize;
        // Growing m_blocks moves the pointers to the blocks, not the blocks, so record pointers
        // noted earlier stay good.
        m_blocks.emplace_back(new char[m_nBlockSize]);
        m_nBlockUsed = 0;
        m_nBlockBytes += m_nBlockSize;
    }
    char* pch = m_blocks.back().get() + m_nBlockUsed;
    m_nBlockUsed += nBytes;
    return pch;
}

// Goes over the record twice under the same conditions, first to count the bytes and then to write
// them, with no check while writing that they fit. Id "ab" and one kept, present, unfolded value
// "abc", without others, take 3 + 1 + 4 = 8 bytes.
void CRecordStore::Add(const CLoadedRecord& record)
{
    size_t nBytes = TextSize(record.strId) + 1;
    for (size_t nField = 0; nField < m_nFields; ++nField) {
        if (!Keeps(nField))
            continue;
        // Fields past the end of the record's values are stored as absent, one zero tag each.
        if (nField >= record.values.size()) {
            ++nBytes;
            continue;
        }
        const CLoadedValue& value = record.values[nField];
        nBytes += VarintSize(ValueTag(value));
        if (ValueTag(value) != 0)
            nBytes += value.strRaw.size() + (value.bFolded ? TextSize(value.strStored) : 0);
    }
    if (m_bKeepOthers) {
        nBytes += VarintSize(record.others.size());
        for (const CLoadedOther& other : record.others)
            nBytes += TextSize(other.strName) + TextSize(other.strText);
    }

    char* pch = Reserve(nBytes);
    // The start is noted before pch moves on; a record's number is its place in m_records.
    m_records.push_back(pch);
    pch = PutText(pch, record.strId);
    *pch++ = static_cast<char>(record.nStatus);
    for (size_t nField = 0; nField < m_nFields; ++nField) {
        if (!Keeps(nField))
            continue;
        if (nField >= record.values.size()) {
            *pch++ = 0;
            continue;
        }
        const CLoadedValue& value = record.values[nField];
        const size_t nTag = ValueTag(value);
        pch = PutVarint(pch, nTag);
        if (nTag == 0)
            continue;
        std::memcpy(pch, value.strRaw.data(), value.strRaw.size());
        pch += value.strRaw.size();
        if (value.bFolded)
            pch = PutText(pch, value.strStored);
    }
    if (m_bKeepOthers) {
        pch = PutVarint(pch, record.others.size());
        for (const CLoadedOther& other : record.others) {
            pch = PutText(pch, other.strName);
            pch = PutText(pch, other.strText);
        }
    }
}

// Hands out the one scratch record, emptied and with status 1. The next Begin wipes it, so Commit
// has to come before that.
CLoadedRecord& CRecordStore::Begin()
{
    m_scratch.strId.clear();
    m_scratch.nStatus = 1;
    m_scratch.values.resize(m_nFields);
    for (CLoadedValue& value : m_scratch.values) {
        value.bPresent = false;
        value.strRaw.clear();
        value.bFolded = false;
        value.strStored.clear();
    }
    m_scratch.others.clear();
    return m_scratch;
}

void CRecordStore::Commit() { Add(m_scratch); }

std::string_view CRecordStore::Id(size_t nRecord) const
{
    std::string_view strId;
    GetText(m_records[nRecord], strId);
    return strId;
}

void CRecordStore::Get(size_t nRecord, CRecordView& view) const
{
    const char* pch = GetText(m_records[nRecord], view.strId);
    view.nStatus = static_cast<unsigned char>(*pch++);
    view.values.resize(m_nFields);
    if (m_bKeepsAll) {
        for (CValueView& value : view.values)
            pch = GetValue(pch, value);
    } else {
        // A field not kept has no bytes in the record. Its view is reset because the caller may
        // reuse view from another record.
        for (size_t nField = 0; nField < m_nFields; ++nField) {
            if (Keeps(nField))
                pch = GetValue(pch, view.values[nField]);
            else
                view.values[nField] = CValueView();
        }
    }
    view.others.clear();
    if (!m_bKeepOthers)
        return;
    size_t nOthers = 0;
    pch = GetVarint(pch, nOthers);
    for (size_t i = 0; i < nOthers; ++i) {
        COtherView other;
        pch = GetText(pch, other.strName);
        pch = GetText(pch, other.strText);
        view.others.push_back(other);
    }
}

CValueView CRecordStore::Value(size_t nRecord, size_t nField) const
{
    CValueView value;
    if (!Keeps(nField))
        return value;
    size_t nIdLength = 0;
    const char* pch = GetVarint(m_records[nRecord], nIdLength);
    pch += nIdLength + 1;
    // A record holds no index of its values, so those before nField are stepped over and the cost
    // grows with nField.
    for (size_t n = 0; n < nField; ++n)
        if (Keeps(n))
            pch = SkipValue(pch);
    GetValue(pch, value);
    return value;
}

// Counts whole blocks, their unused ends included, and the reserved room of m_records rather than
// its filled part.
size_t CRecordStore::Bytes() const { return m_nBlockBytes + m_records.capacity() * sizeof(const char*); }
