// Building and keeping the match index (see MatchIndex.h).
#include "database/match/MatchIndex.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "afxexcept.h"
#include "record/FieldSlots.h"

namespace {

// Dropping dead entries is left to a rebuild once they outnumber the live
// ones; below this many they are not worth a rebuild.
constexpr std::size_t g_nDeadBeforeRebuild = 4096;
constexpr std::size_t g_nMinBuckets = 16;
// Entry numbers must stay below g_dwNoEntry; a database that has seen this
// many records since the last build starts over.
constexpr std::size_t g_nMaxEntries = 0xFFFFFFF0u;

// Twice as many buckets as entries: a key that is absent (half the queries
// of a typical pairing) then mostly lands in an empty bucket or one whose
// only entry is told apart by the key copied into the bucket, and reads no
// entry at all.
std::size_t BucketCountFor(std::size_t nEntries)
{
    std::size_t nBuckets = g_nMinBuckets;
    while (nBuckets < 2 * nEntries)
        nBuckets *= 2;
    return nBuckets;
}

template <class T>
void Release(KMatchVector<T>& items) noexcept
{
    KMatchVector<T>().swap(items);
}

// Which classes of a stored value a given value's class can be equal to,
// as bits by class: [strict][given class]. An ordinary value only to an
// ordinary one (under one key: the same text, number or date); a null
// string to a null string and ""; "" to all three of the empty family,
// but under the subject code not to ""; a string of stripped characters
// to "" and to such strings.
constexpr std::uint8_t Bit(EMatchClass eClass)
{
    return static_cast<std::uint8_t>(1u << eClass);
}
constexpr std::uint8_t g_abCanEqual[2][4] = {
    {Bit(eMatchOrdinary), Bit(eMatchNull) | Bit(eMatchEmpty), Bit(eMatchNull) | Bit(eMatchEmpty) | Bit(eMatchStripped),
     Bit(eMatchEmpty) | Bit(eMatchStripped)},
    {Bit(eMatchOrdinary), Bit(eMatchNull) | Bit(eMatchEmpty), Bit(eMatchNull) | Bit(eMatchStripped),
     Bit(eMatchEmpty) | Bit(eMatchStripped)},
};

bool CanEqual(std::size_t nFields, const std::uint8_t* pStrict, const std::uint8_t* pGiven, const std::uint8_t* pStored)
{
    for (std::size_t i = 0; i < nFields; ++i)
        if (((g_abCanEqual[pStrict[i]][pGiven[i]] >> pStored[i]) & 1u) == 0)
            return false;
    return true;
}

}  // namespace

CKMatchIndex* CKMatchIndex::Create() noexcept
{
    CKMatchIndex* pState = new (std::nothrow) CKMatchIndex;
    if (pState != nullptr)
        pState->m_qwSeed = NewSeed(pState);
    return pState;
}

void CKMatchIndex::Destroy(CKMatchIndex*& pState) noexcept
{
    delete pState;
    pState = nullptr;
}

void CKMatchIndex::Drop() noexcept
{
    ++m_nChanges;
    Release(m_entries);
    Release(m_hints);
    Release(m_buckets);
    Release(m_loud);
    Release(m_dirty);
    Release(m_fields);
    Release(m_entryClasses);
    Release(m_groups);
    Release(m_groupClasses);
    Release(m_directory);
    Release(m_sources);
    m_nFreeGroup = g_dwNoEntry;
    m_nGroups = 0;
    m_pSchema = nullptr;
    m_nSchemaSize = -1;
    m_nLive = 0;
    m_nDead = 0;
    m_bBuilt = 0;
}

void CKMatchIndex::Adopt(CKTranRec& record) noexcept
{
    ++m_nChanges;
    record.m_pMatchIndex = this;
    record.m_nMatchEntry = g_dwNoEntry;
    if (!m_bBuilt)
        return;
    try {
        if (m_entries.size() >= g_nMaxEntries) {
            Drop();
            return;
        }
        const std::uint32_t nEntry = static_cast<std::uint32_t>(m_entries.size());
        m_entries.push_back(CEntry{&record, 0, g_dwNoEntry, g_dwNoEntry, eNowhere, 1, g_dwNoEntry});
        m_hints.push_back(CHint{});
        m_dirty.push_back(nEntry);
        record.m_nMatchEntry = nEntry;
        ++m_nLive;
        if (2 * m_entries.size() > m_buckets.size())
            GrowTable();
    } catch (CException* e) {
        // Keeping up is the index's own business: without memory it is
        // built again by a later match.
        e->Delete();
        Drop();
    }
}

void CKMatchIndex::NoteChange(CKTranRec& record) noexcept
{
    ++m_nChanges;
    if (!m_bBuilt)
        return;
    const std::uint32_t nEntry = EntryOf(record);
    if (nEntry == g_dwNoEntry || m_entries[nEntry].bDirty)
        return;
    try {
        m_dirty.push_back(nEntry);
        m_entries[nEntry].bDirty = 1;
    } catch (CException* e) {
        e->Delete();
        Drop();
    }
}

void CKMatchIndex::Forget(CKTranRec& record) noexcept
{
    ++m_nChanges;
    if (!m_bBuilt)
        return;
    const std::uint32_t nEntry = EntryOf(record);
    if (nEntry == g_dwNoEntry)
        return;
    Unplace(nEntry);
    m_entries[nEntry].pRecord = nullptr;
    --m_nLive;
    ++m_nDead;
    if (m_nLive == 0)
        Drop();   // all records gone: nothing worth keeping
}

std::uint32_t CKMatchIndex::EntryOf(const CKTranRec& record) const noexcept
{
    const std::uint32_t nEntry = record.m_nMatchEntry;
    if (nEntry >= m_entries.size() || m_entries[nEntry].pRecord != &record)
        return g_dwNoEntry;
    return nEntry;
}

bool CKMatchIndex::IsLoud(const CKTranRec& record, int nSchemaSize)
{
    return record.m_bRecurring || (nSchemaSize > 0 && !KRec::SlotInside(record.m_pValues, nSchemaSize - 1));
}

bool CKMatchIndex::IsLoudCandidate(const CKTranRec& record) const
{
    return record.m_pFieldMap != m_pSchema || IsLoud(record, m_nSchemaSize);
}

bool CKMatchIndex::Ready(const KMatchVector<CMatchField>& fields, const CMapStringToPtr& schema,
                         const CPtrList& records)
{
    // The map only ever grows, so its size tells whether a field was added.
    const int nSchemaSize = schema.GetCount();
    const bool bSameFields =
        m_bBuilt && m_pSchema == &schema && m_nSchemaSize == nSchemaSize && m_fields.size() == fields.size() &&
        std::equal(fields.begin(), fields.end(), m_fields.begin(), [](const CMatchField& a, const CMatchField& b) {
            return a.nSlot == b.nSlot && a.eType == b.eType;
        });
    if (bSameFields && !(m_nDead > g_nDeadBeforeRebuild && m_nDead > m_nLive)) {
        Refile();
        return true;
    }
    bool bFollowed = true;
    Build(fields, schema, records, bFollowed);
    return bFollowed;
}

void CKMatchIndex::Build(const KMatchVector<CMatchField>& fields, const CMapStringToPtr& schema,
                         const CPtrList& records, bool& bFollowed)
{
    Drop();   // counts as the change that renumbers every entry
    const std::size_t nRecords = static_cast<std::size_t>(records.GetCount());
    if (nRecords >= g_nMaxEntries) {
        bFollowed = false;
        return;
    }
    m_fields.assign(fields.begin(), fields.end());
    m_entryClasses.assign(fields.size(), eMatchOrdinary);
    m_queryClasses.assign(fields.size(), eMatchOrdinary);
    m_queryStrict.assign(fields.size(), 0);
    m_pSchema = &schema;
    m_nSchemaSize = schema.GetCount();
    m_entries.reserve(nRecords);
    m_hints.reserve(nRecords);
    m_buckets.assign(BucketCountFor(nRecords), CBucket{0, nullptr, g_dwNoEntry, g_dwNoEntry});
    for (POSITION pos = records.GetHeadPosition(); pos != nullptr;) {
        CKTranRec* pRecord = static_cast<CKTranRec*>(records.GetNext(pos));
        if (pRecord == nullptr)
            continue;
        // A record that does not report its changes here cannot be filed.
        if (pRecord->m_pMatchIndex != this) {
            Drop();
            bFollowed = false;
            return;
        }
        const std::uint32_t nEntry = static_cast<std::uint32_t>(m_entries.size());
        m_entries.push_back(CEntry{pRecord, 0, g_dwNoEntry, g_dwNoEntry, eNowhere, 0, g_dwNoEntry});
        m_hints.push_back(CHint{});
        pRecord->m_nMatchEntry = nEntry;
        m_entries[nEntry].ePlace = Classify(nEntry);
    }
    LinkKeyedEntries();
    m_nLive = m_entries.size();
    m_bBuilt = 1;
}

// The buckets of a large index are all over memory: asking for the bucket
// of an entry a little ahead lets the misses of several entries overlap.
void CKMatchIndex::LinkKeyedEntries()
{
    constexpr std::size_t nAhead = 16;
    const std::size_t nEntries = m_entries.size();
    for (std::size_t nEntry = 0; nEntry < nEntries; ++nEntry) {
        if (nEntry + nAhead < nEntries && m_entries[nEntry + nAhead].ePlace == eKeyed)
            __builtin_prefetch(&BucketOf(m_entries[nEntry + nAhead].qwKey), 1);
        if (m_entries[nEntry].ePlace == eKeyed)
            Link(static_cast<std::uint32_t>(nEntry));
    }
}

void CKMatchIndex::Refile()
{
    ++m_nChanges;
    for (const std::uint32_t nEntry : m_dirty) {
        CEntry& entry = m_entries[nEntry];
        entry.bDirty = 0;
        if (entry.pRecord == nullptr)
            continue;
        Unplace(nEntry);
        Place(nEntry);
    }
    m_dirty.clear();
}

void CKMatchIndex::Place(std::uint32_t nEntry)
{
    const EPlace ePlace = Classify(nEntry);
    if (ePlace == eKeyed)
        Link(nEntry);
    m_entries[nEntry].ePlace = ePlace;
}

// Where the entry belongs; a loud one joins the loud list, a keyed one gets
// its key and hints but is not linked yet.
CKMatchIndex::EPlace CKMatchIndex::Classify(std::uint32_t nEntry)
{
    CEntry& entry = m_entries[nEntry];
    const CKTranRec& record = *entry.pRecord;
    if (IsLoudCandidate(record)) {
        // Appended records come last; only a record turning loud again lands
        // in the middle.
        auto it = std::lower_bound(m_loud.begin(), m_loud.end(), nEntry);
        m_loud.insert(it, nEntry);
        return eLoud;
    }
    CMatchKey key{};
    if (!KeyOf(record, m_fields, nullptr, key, m_entryClasses.data()))
        return eNowhere;   // can never be equal to anything
    entry.qwKey = key.qwKey;
    entry.nGroup = key.bOrdinary ? g_dwNoEntry : JoinGroup(key, m_entryClasses.data());
    NoteHint(nEntry);
    return eKeyed;
}

// The group of the key and classes, made when there is none yet.
std::uint32_t CKMatchIndex::JoinGroup(const CMatchKey& key, const std::uint8_t* pClasses)
{
    const std::size_t nFields = m_fields.size();
    if (!m_directory.empty()) {
        for (std::uint32_t nGroup = DirectoryHead(key.qwCoarse); nGroup != g_dwNoEntry;
             nGroup = m_groups[nGroup].nNext) {
            CGroup& group = m_groups[nGroup];
            if (group.qwCoarse == key.qwCoarse && group.qwKey == key.qwKey &&
                std::memcmp(&m_groupClasses[nGroup * nFields], pClasses, nFields) == 0) {
                ++group.nEntries;
                return nGroup;
            }
        }
    }
    // A query merges at most one source per group, into room kept here, so
    // that it allocates nothing. (Running out of memory here drops the
    // whole index.)
    if (2 * (m_nGroups + 1) > m_directory.size())
        GrowDirectory();
    if (m_sources.capacity() < m_groups.size() + 1)
        m_sources.reserve(2 * (m_groups.size() + 1));
    std::uint32_t nGroup = m_nFreeGroup;
    if (nGroup != g_dwNoEntry) {
        m_nFreeGroup = m_groups[nGroup].nNext;
    } else {
        m_groupClasses.resize(m_groupClasses.size() + nFields);
        m_groups.push_back(CGroup{});
        nGroup = static_cast<std::uint32_t>(m_groups.size() - 1);
    }
    m_groups[nGroup] = CGroup{key.qwCoarse, key.qwKey, g_dwNoEntry, g_dwNoEntry, 1};
    std::memcpy(&m_groupClasses[nGroup * nFields], pClasses, nFields);
    LinkGroup(nGroup);
    ++m_nGroups;
    return nGroup;
}

void CKMatchIndex::LeaveGroup(std::uint32_t nGroup) noexcept
{
    CGroup& group = m_groups[nGroup];
    if (--group.nEntries != 0)
        return;
    if (group.nPrev == g_dwNoEntry)
        DirectoryHead(group.qwCoarse) = group.nNext;
    else
        m_groups[group.nPrev].nNext = group.nNext;
    if (group.nNext != g_dwNoEntry)
        m_groups[group.nNext].nPrev = group.nPrev;
    group.nPrev = g_dwNoEntry;
    group.nNext = m_nFreeGroup;
    m_nFreeGroup = nGroup;
    --m_nGroups;
}

void CKMatchIndex::LinkGroup(std::uint32_t nGroup) noexcept
{
    CGroup& group = m_groups[nGroup];
    std::uint32_t& nHead = DirectoryHead(group.qwCoarse);
    group.nPrev = g_dwNoEntry;
    group.nNext = nHead;
    if (nHead != g_dwNoEntry)
        m_groups[nHead].nPrev = nGroup;
    nHead = nGroup;
}

// Room for twice the groups there will be, the groups with entries linked
// again (the free ones stay on their list).
void CKMatchIndex::GrowDirectory()
{
    std::size_t nHeads = g_nMinBuckets;
    while (nHeads < 2 * (m_nGroups + 1))
        nHeads *= 2;
    m_directory.assign(nHeads, g_dwNoEntry);
    for (std::uint32_t nGroup = 0; nGroup < m_groups.size(); ++nGroup)
        if (m_groups[nGroup].nEntries != 0)
            LinkGroup(nGroup);
}

void CKMatchIndex::NoteHint(std::uint32_t nEntry)
{
    const CKTranRec& record = *m_entries[nEntry].pRecord;
    CHint& hint = m_hints[nEntry];
    std::size_t nLine = 0;
    hint.apLine[nLine++] = &record;
    const CPtrArray* pValues = record.m_pValues;
    hint.apLine[nLine++] = pValues;
    hint.apLine[nLine++] = pValues->GetData();
    for (const CMatchField& field : m_fields) {
        if (nLine == g_nHintLines)
            break;
        const tagKFIELD* pValue = KRec::SlotValue(*pValues, field.nSlot);
        hint.apLine[nLine++] = field.eType == KFT_STRING ? static_cast<const void*>(pValue->pszValue) : pValue;
    }
    while (nLine < g_nHintLines)
        hint.apLine[nLine++] = nullptr;
}

void CKMatchIndex::Unplace(std::uint32_t nEntry) noexcept
{
    CEntry& entry = m_entries[nEntry];
    if (entry.ePlace == eKeyed) {
        Unlink(nEntry);
        if (entry.nGroup != g_dwNoEntry)
            LeaveGroup(entry.nGroup);
        entry.nGroup = g_dwNoEntry;
    } else if (entry.ePlace == eLoud) {
        auto it = std::lower_bound(m_loud.begin(), m_loud.end(), nEntry);
        if (it != m_loud.end() && *it == nEntry)
            m_loud.erase(it);
    }
    entry.ePlace = eNowhere;
}

// Keeps each chain in entry order, so that a lookup meets candidates in
// list order and can stop at the first equal one. New records go to the
// tail at once; a rewritten record walks back to its place.
void CKMatchIndex::Link(std::uint32_t nEntry)
{
    CEntry& entry = m_entries[nEntry];
    CBucket& bucket = BucketOf(entry.qwKey);
    std::uint32_t nAfter = bucket.nTail;
    while (nAfter != g_dwNoEntry && nAfter > nEntry)
        nAfter = m_entries[nAfter].nPrev;
    const std::uint32_t nBefore = nAfter == g_dwNoEntry ? bucket.nHead : m_entries[nAfter].nNext;
    entry.nPrev = nAfter;
    entry.nNext = nBefore;
    if (nAfter == g_dwNoEntry)
        SetHead(bucket, nEntry);
    else
        m_entries[nAfter].nNext = nEntry;
    (nBefore == g_dwNoEntry ? bucket.nTail : m_entries[nBefore].nPrev) = nEntry;
}

void CKMatchIndex::Unlink(std::uint32_t nEntry) noexcept
{
    CEntry& entry = m_entries[nEntry];
    CBucket& bucket = BucketOf(entry.qwKey);
    if (entry.nPrev == g_dwNoEntry)
        SetHead(bucket, entry.nNext);
    else
        m_entries[entry.nPrev].nNext = entry.nNext;
    (entry.nNext == g_dwNoEntry ? bucket.nTail : m_entries[entry.nNext].nPrev) = entry.nPrev;
    entry.nPrev = g_dwNoEntry;
    entry.nNext = g_dwNoEntry;
}

void CKMatchIndex::SetHead(CBucket& bucket, std::uint32_t nHead) noexcept
{
    bucket.nHead = nHead;
    bucket.qwHeadKey = nHead != g_dwNoEntry ? m_entries[nHead].qwKey : 0;
    bucket.pHeadRecord = nHead != g_dwNoEntry ? m_entries[nHead].pRecord : nullptr;
}

// Grows the bucket table and files the keyed entries again in entry order,
// which keeps every chain ordered.
void CKMatchIndex::GrowTable()
{
    KMatchVector<CBucket> buckets(BucketCountFor(m_entries.size()), CBucket{0, nullptr, g_dwNoEntry, g_dwNoEntry});
    m_buckets.swap(buckets);
    for (std::uint32_t nEntry = 0; nEntry < m_entries.size(); ++nEntry) {
        if (m_entries[nEntry].ePlace != eKeyed)
            continue;
        CEntry& entry = m_entries[nEntry];
        CBucket& bucket = BucketOf(entry.qwKey);
        entry.nNext = g_dwNoEntry;
        entry.nPrev = bucket.nTail;
        if (bucket.nTail == g_dwNoEntry)
            SetHead(bucket, nEntry);
        else
            m_entries[bucket.nTail].nNext = nEntry;
        bucket.nTail = nEntry;
    }
}

void CKMatchIndex::Prefetch(const CCursor& cursor) const
{
    if (cursor.nKeyed == g_dwNoEntry)
        return;
    // Hints are kept entry for entry: every entry added gets its hint.
    assert(m_hints.size() == m_entries.size());
    for (const void* pLine : m_hints[cursor.nKeyed].apLine)
        if (pLine != nullptr)
            __builtin_prefetch(pLine);
}

std::uint32_t CKMatchIndex::NextKeyed(std::uint32_t nEntry, std::uint64_t qwKey) const
{
    while (nEntry != g_dwNoEntry && m_entries[nEntry].qwKey != qwKey)
        nEntry = m_entries[nEntry].nNext;
    return nEntry;
}

CKMatchIndex::CCursor CKMatchIndex::Begin(std::uint64_t qwKey, bool bKeyed) const
{
    CCursor cursor{g_dwNoEntry, nullptr, false, false, 0, qwKey};
    if (!bKeyed || m_buckets.empty())
        return cursor;
    const CBucket& bucket = m_buckets[qwKey & (m_buckets.size() - 1)];
    if (bucket.nHead == g_dwNoEntry)
        return cursor;
    if (bucket.qwHeadKey == qwKey) {
        cursor.nKeyed = bucket.nHead;
        cursor.pKeyed = bucket.pHeadRecord;
        return cursor;
    }
    if (bucket.nHead == bucket.nTail)
        return cursor;   // the only entry has another key
    cursor.nKeyed = NextKeyed(m_entries[bucket.nHead].nNext, qwKey);
    cursor.pKeyed = cursor.nKeyed != g_dwNoEntry ? m_entries[cursor.nKeyed].pRecord : nullptr;
    return cursor;
}

std::uint32_t CKMatchIndex::FirstOf(std::uint64_t qwKey) const
{
    const CBucket& bucket = m_buckets[qwKey & (m_buckets.size() - 1)];
    if (bucket.nHead == g_dwNoEntry || bucket.qwHeadKey == qwKey)
        return bucket.nHead;
    return NextKeyed(m_entries[bucket.nHead].nNext, qwKey);
}

CKMatchIndex::CCursor CKMatchIndex::BeginGroups(const CMatchKey& key, const std::uint8_t* pClasses,
                                                const std::uint8_t* pStrict)
{
    CCursor cursor{g_dwNoEntry, nullptr, false, true, 0, key.qwKey};
    m_sources.clear();
    if (m_directory.empty() || m_buckets.empty())
        return cursor;
    // Groups of other coarse keys share the directory's buckets; groups
    // whose keys met by chance may share a chain, which the merge then
    // walks in step, handing each entry out once.
    const std::size_t nFields = m_fields.size();
    for (std::uint32_t nGroup = DirectoryHead(key.qwCoarse); nGroup != g_dwNoEntry; nGroup = m_groups[nGroup].nNext) {
        const CGroup& group = m_groups[nGroup];
        if (group.qwCoarse != key.qwCoarse || !CanEqual(nFields, pStrict, pClasses, &m_groupClasses[nGroup * nFields]))
            continue;
        const std::uint32_t nFirst = FirstOf(group.qwKey);
        if (nFirst != g_dwNoEntry)
            m_sources.push_back(CSource{nFirst, group.qwKey});   // within the room kept
    }
    MergeSources(cursor);
    return cursor;
}

void CKMatchIndex::MergeSources(CCursor& cursor) const
{
    std::uint32_t nFirst = g_dwNoEntry;
    for (const CSource& source : m_sources)
        nFirst = std::min(nFirst, source.nEntry);
    cursor.nKeyed = nFirst;
    cursor.pKeyed = nFirst != g_dwNoEntry ? m_entries[nFirst].pRecord : nullptr;
}

CKTranRec* CKMatchIndex::Next(CCursor& cursor)
{
    // The chain is followed only when the candidate handed out last was
    // not the answer.
    if (cursor.bPassedKeyed) {
        cursor.bPassedKeyed = false;
        if (cursor.bMerged) {
            for (CSource& source : m_sources)
                if (source.nEntry == cursor.nKeyed)
                    source.nEntry = NextKeyed(m_entries[source.nEntry].nNext, source.qwKey);
            MergeSources(cursor);
        } else {
            cursor.nKeyed = NextKeyed(m_entries[cursor.nKeyed].nNext, cursor.qwKey);
            cursor.pKeyed = cursor.nKeyed != g_dwNoEntry ? m_entries[cursor.nKeyed].pRecord : nullptr;
        }
    }
    const std::uint32_t nLoud = cursor.nLoud < m_loud.size() ? m_loud[cursor.nLoud] : g_dwNoEntry;
    if (cursor.nKeyed == g_dwNoEntry && nLoud == g_dwNoEntry)
        return nullptr;
    if (nLoud < cursor.nKeyed) {
        ++cursor.nLoud;
        return m_entries[nLoud].pRecord;
    }
    cursor.bPassedKeyed = true;
    return cursor.pKeyed;
}
