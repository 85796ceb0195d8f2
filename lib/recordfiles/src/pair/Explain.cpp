#include "recordfiles/Diff.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "KMatchRules.h"
#include "recordfiles/Parallel.h"
#include "recordfiles/Schema.h"
#include "recordfiles/Values.h"

namespace {

// A key's place in the table of its field.
struct CKeySlot {
    std::uint64_t qwHash = 0;    // the key's hash (never 0); 0 for an empty slot
    std::uint32_t nKey = 0;      // its number, from 0
    std::uint32_t nFirst = 0;    // its first record of A, whose value stands for the key
};

constexpr size_t g_nNoKey = static_cast<size_t>(-1);
constexpr std::uint32_t g_nSubjectEmpty = 0x80000000u;
constexpr std::uint32_t g_nKeyMask = 0x7FFFFFFFu;

std::uint32_t Narrow(size_t nValue, size_t nLimit)
{
    if (nValue > nLimit)
        throw std::length_error("more records or values than the explanation index holds");
    return static_cast<std::uint32_t>(nValue);
}

void Grow(std::vector<CKeySlot>& slots)
{
    std::vector<CKeySlot> old;
    old.swap(slots);
    slots.resize(old.empty() ? 64 : old.size() * 2);
    const size_t nMask = slots.size() - 1;
    for (const auto& slot : old) {
        if (slot.qwHash == 0)
            continue;
        size_t n = static_cast<size_t>(slot.qwHash) & nMask;
        while (slots[n].qwHash != 0)
            n = (n + 1) & nMask;
        slots[n] = slot;
    }
}

} // namespace

// The distinct keys of one compared field: an open-addressing table from
// the hash of a key to its number, and by number its postings.
struct CExplainIndex::CTable {
    std::vector<CKeySlot> slots;         // a power of two in size, at most half full
    std::vector<std::uint32_t> starts;   // per key: its first posting in m_postings, counted in postings
    std::vector<std::uint8_t> counts;    // per key: how many, at most g_nPostingCap
};

CExplainIndex::CExplainIndex(const CSchema& schema, const CRecordStore& recordsA, size_t nThreads)
    : m_schema(schema), m_recordsA(recordsA)
{
    const std::vector<bool> compared = ComparedFields(schema);
    for (size_t nField = 0; nField < compared.size(); ++nField)
        if (compared[nField]) {
            m_compared.push_back(nField);
            const CFieldDef& field = schema.fields[nField];
            m_subject.push_back(field.eType == KFT_STRING && FieldCode(field) == g_wSubjectCode);
        }
    const size_t nCompared = m_compared.size();
    const size_t nRecords = recordsA.Size();
    Narrow(nRecords, 0xFFFFFFFEu);
    m_tables.resize(nCompared);

    // Each field on its own (a thread each): first every record's key,
    // numbered as keys first come, each key's records counted up to the
    // cap; then, once every field's count is known, the postings, laid out
    // key after key and field after field, filled in A's order.
    std::vector<std::vector<std::uint32_t>> columns(nCompared);
    ForEachBlock(nCompared, nThreads, [&](size_t c) {
        std::vector<std::uint32_t>& column = columns[c];
        column.assign(nRecords, 0);
        CTable& table = m_tables[c];
        for (size_t nA = 0; nA < nRecords; ++nA) {
            const CValueView value = recordsA.Value(nA, m_compared[c]);
            if (!value.bPresent)
                continue;
            const std::uint32_t nKey = AddKey(c, value, nA);
            if (table.counts[nKey] < g_nPostingCap)
                ++table.counts[nKey];
            column[nA] = (nKey + 1) | (m_subject[c] && value.Stored().empty() ? g_nSubjectEmpty : 0);
        }
    });
    size_t nPostings = 0;
    for (CTable& table : m_tables) {
        table.starts.resize(table.counts.size());
        for (size_t nKey = 0; nKey < table.counts.size(); ++nKey) {
            table.starts[nKey] = Narrow(nPostings, 0xFFFFFFFFu);
            nPostings += table.counts[nKey];
            table.counts[nKey] = 0;
        }
    }
    // Each posting holds its record and all the record's keys, so that a
    // query reads its candidates one after the other, never A's records.
    const size_t nStride = 1 + nCompared;
    m_postings.resize(nPostings * nStride);
    ForEachBlock(nCompared, nThreads, [&](size_t c) {
        CTable& table = m_tables[c];
        const std::vector<std::uint32_t>& column = columns[c];
        for (size_t nA = 0; nA < nRecords; ++nA) {
            if (column[nA] == 0)
                continue;
            const size_t nKey = (column[nA] & g_nKeyMask) - 1;
            if (table.counts[nKey] == g_nPostingCap)
                continue;
            std::uint32_t* pnPosting = &m_postings[(table.starts[nKey] + table.counts[nKey]++) * nStride];
            pnPosting[0] = static_cast<std::uint32_t>(nA);
            for (size_t c2 = 0; c2 < nCompared; ++c2)
                pnPosting[1 + c2] = columns[c2][nA];
        }
    });
    // A's first record, a candidate of every query.
    m_keysFirst.assign(nCompared, 0);
    for (size_t c = 0; c < nCompared && nRecords != 0; ++c)
        m_keysFirst[c] = columns[c][0];
}

CExplainIndex::~CExplainIndex() = default;

// The number of the value's key (qwHash its hash), or g_nNoKey when no
// record of A has that key.
size_t CExplainIndex::KeyOf(size_t c, const CValueView& value, std::uint64_t qwHash) const
{
    const CTable& table = m_tables[c];
    if (table.slots.empty())
        return g_nNoKey;
    const CFieldDef& field = m_schema.fields[m_compared[c]];
    const size_t nMask = table.slots.size() - 1;
    for (size_t n = static_cast<size_t>(qwHash) & nMask;; n = (n + 1) & nMask) {
        const CKeySlot& slot = table.slots[n];
        if (slot.qwHash == 0)
            return g_nNoKey;
        // Keys that share a hash each have a slot; the value of the key's
        // first record tells which is this one.
        if (slot.qwHash == qwHash && SameMatchingKey(field, value, m_recordsA.Value(slot.nFirst, m_compared[c])))
            return slot.nKey;
    }
}

// The number of the key of A's record nRecord's value, a new one when no
// record before it has the key.
std::uint32_t CExplainIndex::AddKey(size_t c, const CValueView& value, size_t nRecord)
{
    CTable& table = m_tables[c];
    const std::uint64_t qwHash = MatchingKeyHash(m_schema.fields[m_compared[c]], value);
    const size_t nKnown = KeyOf(c, value, qwHash);
    if (nKnown != g_nNoKey)
        return static_cast<std::uint32_t>(nKnown);
    if ((table.counts.size() + 1) * 2 > table.slots.size())
        Grow(table.slots);
    const std::uint32_t nKey = Narrow(table.counts.size(), g_nKeyMask - 1);
    const size_t nMask = table.slots.size() - 1;
    size_t n = static_cast<size_t>(qwHash) & nMask;
    while (table.slots[n].qwHash != 0)
        n = (n + 1) & nMask;
    table.slots[n] = CKeySlot{qwHash, nKey, static_cast<std::uint32_t>(nRecord)};
    table.counts.push_back(0);
    return nKey;
}

// Asks for what finding the keys of these hashes (one per compared field,
// 0 for none) will read, all fields at once: the slots the probes start
// at, then the first records of the keys found there, whose values tell a
// key from another with the same hash. Changes nothing.
void CExplainIndex::PrefetchKeys(const std::uint64_t* pqwHashes) const
{
    const size_t nCompared = m_compared.size();
    for (size_t c = 0; c < nCompared; ++c)
        if (pqwHashes[c] != 0)
            __builtin_prefetch(&m_tables[c].slots[static_cast<size_t>(pqwHashes[c]) & (m_tables[c].slots.size() - 1)]);
    for (int nStep = 0; nStep < 2; ++nStep)
        for (size_t c = 0; c < nCompared; ++c) {
            if (pqwHashes[c] == 0)
                continue;
            const CKeySlot& slot =
                m_tables[c].slots[static_cast<size_t>(pqwHashes[c]) & (m_tables[c].slots.size() - 1)];
            if (slot.qwHash != pqwHashes[c])
                continue;
            if (nStep == 0)
                m_recordsA.PrefetchPlace(slot.nFirst);
            else
                m_recordsA.Prefetch(slot.nFirst);
        }
}

// How many compared fields a record of A agrees with b on, each given by
// its keys' entries (see m_postings; for b also 0 for a key no record of A
// has).
size_t CExplainIndex::Agreeing(const std::uint32_t* pnKeysB, const std::uint32_t* pnKeysA) const
{
    const size_t nCompared = m_compared.size();
    size_t nAgreeing = 0;
    for (size_t c = 0; c < nCompared; ++c)
        nAgreeing += pnKeysB[c] != 0 && ((pnKeysA[c] ^ pnKeysB[c]) & g_nKeyMask) == 0 &&
                             (pnKeysA[c] & pnKeysB[c] & g_nSubjectEmpty) == 0
                         ? 1
                         : 0;
    return nAgreeing;
}

void CExplainIndex::FindClosest(const CRecordView& b, CClosest& closest) const
{
    const size_t nCompared = m_compared.size();
    closest.bFound = false;
    closest.nA = 0;
    closest.nAgreeing = 0;
    closest.nCompared = nCompared;
    closest.mismatches.clear();
    if (m_recordsA.Empty())
        return;
    closest.bFound = true;
    // On the stack for schemas of up to g_nFewFields compared fields: a
    // query allocates nothing.
    std::uint32_t anKeysB[g_nFewFields] = {};
    CList aLists[g_nFewFields];
    std::vector<std::uint32_t> manyKeys;
    std::vector<CList> manyLists;
    if (nCompared > g_nFewFields) {
        manyKeys.assign(nCompared, 0);
        manyLists.resize(nCompared);
    }
    std::uint32_t* const pnKeysB = nCompared > g_nFewFields ? manyKeys.data() : anKeysB;
    CList* const pLists = nCompared > g_nFewFields ? manyLists.data() : aLists;
    size_t nLists = 0;   // the postings of b's keys, pLists[0, nLists)
    std::uint64_t aqwHashes[g_nFewFields] = {};
    std::vector<std::uint64_t> manyHashes(nCompared > g_nFewFields ? nCompared : 0);
    std::uint64_t* const pqwHashes = nCompared > g_nFewFields ? manyHashes.data() : aqwHashes;
    for (size_t c = 0; c < nCompared; ++c) {
        const CValueView& value = b.values[m_compared[c]];
        if (value.bPresent && !m_tables[c].slots.empty())
            pqwHashes[c] = MatchingKeyHash(m_schema.fields[m_compared[c]], value);
    }
    PrefetchKeys(pqwHashes);
    for (size_t c = 0; c < nCompared; ++c) {
        const CValueView& value = b.values[m_compared[c]];
        if (pqwHashes[c] == 0)
            continue;
        const size_t nKey = KeyOf(c, value, pqwHashes[c]);
        if (nKey == g_nNoKey)
            continue;
        pnKeysB[c] = static_cast<std::uint32_t>(nKey + 1) | (m_subject[c] && value.Stored().empty() ? g_nSubjectEmpty : 0);
        const std::uint8_t nCount = m_tables[c].counts[nKey];
        pLists[nLists++] = CList{m_tables[c].starts[nKey], nCount, nCount < g_nPostingCap};
    }
    // A's first record is a candidate too: with no value in common every
    // record agrees on nothing, and it is the earliest.
    size_t nBest = 0;
    size_t nBestAgreeing = Agreeing(pnKeysB, m_keysFirst.data());
    ScanLists(pnKeysB, pLists, nLists, nBest, nBestAgreeing);
    closest.nA = nBest;
    closest.nAgreeing = nBestAgreeing;
}

// Every candidate of the lists, by its keys, into the best so far. Whole
// lists first, shortest first: a record met first in a later list is in
// none of the whole lists before it, so it disagrees on their fields; once
// that bound cannot beat the best, nor tie it with an earlier record
// (lists are in A's order), the rest of a list is passed.
void CExplainIndex::ScanLists(const std::uint32_t* pnKeysB, CList* pLists, size_t nLists, size_t& nBest,
                              size_t& nBestAgreeing) const
{
    const size_t nStride = 1 + m_compared.size();
    std::sort(pLists, pLists + nLists, [](const CList& x, const CList& y) {
        return x.bWhole != y.bWhole ? x.bWhole : x.nCount < y.nCount;
    });
    size_t nWholeBefore = 0;
    for (size_t nList = 0; nList < nLists; ++nList) {
        const CList& list = pLists[nList];
        const size_t nBound = nLists - nWholeBefore;
        const size_t nEnd = list.nStart + list.nCount;
        for (size_t i = list.nStart; i < nEnd; ++i) {
            const std::uint32_t* pnPosting = &m_postings[i * nStride];
            const size_t nA = pnPosting[0];
            if (nBound < nBestAgreeing || (nBound == nBestAgreeing && nA > nBest))
                break;
            const size_t nAgreeing = Agreeing(pnKeysB, pnPosting + 1);
            if (nAgreeing > nBestAgreeing || (nAgreeing == nBestAgreeing && nA < nBest)) {
                nBest = nA;
                nBestAgreeing = nAgreeing;
            }
        }
        nWholeBefore += list.bWhole ? 1 : 0;
    }
}

void CExplainIndex::AddMismatches(const CRecordView& b, CClosest& closest) const
{
    ::AddMismatches(m_schema, m_compared, m_recordsA, b, closest);
}

CClosest CExplainIndex::Closest(const CRecordView& b) const
{
    CClosest closest;
    FindClosest(b, closest);
    if (closest.bFound)
        AddMismatches(b, closest);
    return closest;
}

void AddMismatches(const CSchema& schema, const std::vector<size_t>& compared, const CRecordStore& recordsA,
                   const CRecordView& b, CClosest& closest)
{
    closest.mismatches.clear();
    for (size_t nField : compared) {
        std::string strWhy = MismatchReason(schema.fields[nField], recordsA.Value(closest.nA, nField), b.values[nField]);
        if (!strWhy.empty())
            closest.mismatches.push_back(CFieldMismatch{nField, std::move(strWhy)});
    }
}
