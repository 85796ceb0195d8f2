/*
 * Compares the records of B with their twins in A and keeps the result in compact lists.
 * DiffRecords takes the pairing as given, works through B in blocks that may run on several
 * threads, each filling a part of its own, and then joins the parts in block order, so the result
 * does not depend on which block ends first. ListOneSided adds what is seen from A's side: records
 * no one paired with and records paired more than once. GetEntry later rebuilds the full entry of
 * one record of B from the lists, working out the mismatches with a closest record only then.
 */
#include "recordfiles/Diff.h"

#include <algorithm>
#include <stdexcept>

#include "recordfiles/Parallel.h"
#include "recordfiles/Values.h"

namespace {

// How far ahead a visit of A's records in B's order asks for them: their
// place in the index first, then the record.
constexpr size_t g_nAhead = 8;

// B's records are compared in blocks of this many, each block on one
// thread.
constexpr size_t g_nBlockRecords = 16384;

std::uint32_t Narrow(size_t nValue)
{
    // The largest number let through is 0xFFFFFFFE, so 0xFFFFFFFF never comes out of here.
    if (nValue > 0xFFFFFFFEu)
        throw std::length_error("more records or differences than a diff holds");
    return static_cast<std::uint32_t>(nValue);
}

// The names of what no field holds whose texts differ, into differing; a
// name that one side lacks is the empty text there. Both lists are sorted
// by name.
void OthersDiffering(const CRecordView& a, const CRecordView& b, std::vector<std::string>& differing)
{
    // Walks both lists in step, moving on the side with the smaller name, or both when the names
    // match. With A holding x "1" and y "" and B holding x "2" and z "3", x and z are listed; y is
    // not, since an empty text equals a missing name. An unsorted list would make equal names miss
    // each other.
    size_t nA = 0, nB = 0;
    while (nA < a.others.size() || nB < b.others.size()) {
        const COtherView* pA = nA < a.others.size() ? &a.others[nA] : nullptr;
        const COtherView* pB = nB < b.others.size() ? &b.others[nB] : nullptr;
        if (pA != nullptr && pB != nullptr && pA->strName == pB->strName) {
            if (pA->strText != pB->strText)
                differing.emplace_back(pA->strName);
            ++nA;
            ++nB;
        } else if (pB == nullptr || (pA != nullptr && pA->strName < pB->strName)) {
            if (!pA->strText.empty())
                differing.emplace_back(pA->strName);
            ++nA;
        } else {
            if (!pB->strText.empty())
                differing.emplace_back(pB->strName);
            ++nB;
        }
    }
}

// How many records of B pair with each record of A, counting up to two.
std::vector<std::uint8_t> ClaimCounts(const std::vector<long>& twins, size_t nRecordsA)
{
    // Stopping at two keeps the byte from wrapping around to 0, which would make a much-claimed
    // record look gone.
    std::vector<std::uint8_t> claims(nRecordsA, 0);
    for (long nTwin : twins)
        if (nTwin >= 0 && claims[static_cast<size_t>(nTwin)] < 2)
            ++claims[static_cast<size_t>(nTwin)];
    return claims;
}

// Two passes: the first sorts the records of A by their count, the second hands each claimant of B
// to its entry. Twins {0, 2, 2, -1} with three records in A give counts {1, 0, 2}, so A's record 1
// is gone and record 2 is claimed twice, by B's 1 and 2.
void ListOneSided(CDiff& diff, const std::vector<long>& twins)
{
    const std::vector<std::uint8_t> claims = ClaimCounts(twins, diff.recordsA.Size());
    std::vector<std::uint32_t> slots;   // per record of A claimed twice, its place in claimedTwice
    for (size_t nA = 0; nA < claims.size(); ++nA) {
        if (claims[nA] == 0) {
            diff.gone.push_back(nA);
        } else if (claims[nA] > 1) {
            // Made only when the first such record turns up, so a pairing without any needs no
            // second vector. The zeros are filler: the pass below reads only slots of records with
            // a count above one.
            if (slots.empty())
                slots.assign(claims.size(), 0);
            slots[nA] = Narrow(diff.claimedTwice.size());
            diff.claimedTwice.push_back(CClaimedTwice{nA, {}});
        }
    }
    if (diff.claimedTwice.empty())
        return;
    for (size_t nB = 0; nB < twins.size(); ++nB)
        if (twins[nB] >= 0 && claims[static_cast<size_t>(twins[nB])] > 1)
            diff.claimedTwice[slots[static_cast<size_t>(twins[nB])]].claimants.push_back(nB);
}

} // namespace

const COtherView* FindOther(const CRecordView& record, std::string_view strName)
{
    // The binary search needs the others sorted by name. The pointer returned leads into
    // record.others and lasts only as long as that list is unchanged.
    const auto it = std::lower_bound(record.others.begin(), record.others.end(), strName,
                                     [](const COtherView& other, std::string_view strKey) { return other.strName < strKey; });
    return it != record.others.end() && it->strName == strName ? &*it : nullptr;
}

CDiff::CDiff(const CSchema& schemaIn, const CRecordStore& recordsAIn, const CRecordStore& recordsBIn)
    : schema(schemaIn), recordsA(recordsAIn), recordsB(recordsBIn)
{
}

// What one block of B's records found, before the blocks are put together:
// its lists, with places counted from the block's own start.
struct CDiff::CPart {
    std::vector<CChanged> changed;
    // The differing field numbers of all changed records, run together; each CChanged marks its
    // own stretch by start and length.
    std::vector<std::uint32_t> fields;
    std::vector<std::string> others;
    std::vector<CFound> found;
    // Indexed by EDiffKind.
    long anCounts[3] = {0, 0, 0};
};

CDiff DiffRecords(const CSchema& schema, const CRecordStore& recordsA, const CRecordStore& recordsB,
                  const std::vector<long>& twins, const std::vector<bool>* pByIdentity, bool bExplain,
                  size_t nThreads)
{
    if (twins.size() != recordsB.Size())
        throw std::invalid_argument("DiffRecords: one twin for each record of B");
    // A negative twin means that the record has none; only places past A's end are refused.
    for (long nTwin : twins)
        if (nTwin >= static_cast<long>(recordsA.Size()))
            throw std::invalid_argument("DiffRecords: a twin that is no record of A");
    CDiff diff(schema, recordsA, recordsB);
    diff.bByIdentity = pByIdentity != nullptr;
    diff.m_twins = twins;
    // Sized before the blocks start, so that each block writes the elements of its own records in
    // place, without a lock.
    diff.m_kinds.assign(twins.size(), 0);
    diff.m_details.assign(twins.size(), CDiff::g_nNoDetail);
    // Called only for its throw: a record of B adds at most one entry to the changed or found
    // list, so places in those lists then fit in 32 bits.
    Narrow(twins.size());
    std::optional<CExplainIndex> explainer;
    diff.m_bExplain = bExplain;
    if (bExplain) {
        explainer.emplace(schema, recordsA, nThreads);
        diff.m_compared = explainer->Compared();
    }

    // Rounded up: 40000 records make 3 blocks, the last with 7232, and no records make none.
    const size_t nBlocks = (twins.size() + g_nBlockRecords - 1) / g_nBlockRecords;
    std::vector<CDiff::CPart> parts(nBlocks);
    ForEachBlock(nBlocks, nThreads, [&](size_t nBlock) {
        CDiff::CPart& part = parts[nBlock];
        // These belong to one block and are reused from record to record, so each must be refilled
        // or cleared before it is read.
        CRecordView a, b;
        CClosest closest;
        std::vector<std::string> others;
        const size_t nEnd = std::min(twins.size(), (nBlock + 1) * g_nBlockRecords);
        for (size_t nB = nBlock * g_nBlockRecords; nB < nEnd; ++nB) {
            // At nB = 100 this asks for the place of the twin of 116 and for the twin of 108
            // itself, whose place was asked for at 92. Stopping at nEnd keeps a block to its own
            // records.
            if (nB + 2 * g_nAhead < nEnd && twins[nB + 2 * g_nAhead] >= 0)
                recordsA.PrefetchPlace(static_cast<size_t>(twins[nB + 2 * g_nAhead]));
            if (nB + g_nAhead < nEnd && twins[nB + g_nAhead] >= 0)
                recordsA.Prefetch(static_cast<size_t>(twins[nB + g_nAhead]));
            if (twins[nB] < 0) {
                diff.m_kinds[nB] = static_cast<std::uint8_t>(EDiffKind::eNew);
                ++part.anCounts[static_cast<int>(EDiffKind::eNew)];
                // Without an explainer the detail stays g_nNoDetail, and GetEntry then gives no
                // closest record.
                if (explainer) {
                    recordsB.Get(nB, b);
                    // The blocks share one explainer, so this call has to bear several threads at
                    // once.
                    explainer->FindClosest(b, closest);
                    diff.m_details[nB] = static_cast<std::uint32_t>(part.found.size());
                    part.found.push_back(CDiff::CFound{closest.nA, closest.nAgreeing, closest.bFound});
                }
                continue;
            }
            const size_t nA = static_cast<size_t>(twins[nB]);
            recordsA.Get(nA, a);
            recordsB.Get(nB, b);
            CDiff::CChanged changed;
            // The start is noted before the loop and the length taken after it: with 5 numbers
            // already in the list, differences in fields 2 and 7 give start 5 and length 2.
            changed.nFirstField = static_cast<std::uint32_t>(part.fields.size());
            // Get sizes the values by the store's own field count, so both stores must have at
            // least as many fields as the schema.
            for (size_t nField = 0; nField < schema.fields.size(); ++nField)
                if (!SameValues(schema.fields[nField], a.values[nField], b.values[nField]))
                    part.fields.push_back(static_cast<std::uint32_t>(nField));
            changed.nFields = static_cast<std::uint32_t>(part.fields.size() - changed.nFirstField);
            others.clear();
            OthersDiffering(a, b, others);
            EDiffKind eKind = EDiffKind::eSame;
            // An equal pair adds nothing to the lists and keeps g_nNoDetail.
            if (changed.nFields != 0 || !others.empty()) {
                eKind = EDiffKind::eChanged;
                changed.nFirstOther = static_cast<std::uint32_t>(part.others.size());
                changed.nOthers = static_cast<std::uint32_t>(others.size());
                part.others.insert(part.others.end(), others.begin(), others.end());
                diff.m_details[nB] = static_cast<std::uint32_t>(part.changed.size());
                part.changed.push_back(changed);
            }
            // A list shorter than B counts as false for the records past its end.
            const bool bByIdentity = pByIdentity != nullptr && nB < pByIdentity->size() && (*pByIdentity)[nB];
            // Kind and flag share one byte, so the flag's bit must lie outside those the kinds
            // use.
            diff.m_kinds[nB] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(eKind) |
                                                         (bByIdentity ? CDiff::g_bByIdentity : 0));
            ++part.anCounts[static_cast<int>(eKind)];
        }
    });

    // The blocks' lists one after the other, each place moved by what the
    // blocks before it hold.
    for (size_t nBlock = 0; nBlock < nBlocks; ++nBlock) {
        CDiff::CPart& part = parts[nBlock];
        // The bases must be read before this block's lists are appended. If the blocks before left
        // 10 changed records and 25 field numbers, a detail of 3 here becomes 13 and a first field
        // of 4 becomes 29.
        const std::uint32_t nChangedBase = Narrow(diff.m_changed.size());
        const std::uint32_t nFieldsBase = Narrow(diff.m_fields.size());
        const std::uint32_t nOthersBase = Narrow(diff.m_others.size());
        const std::uint32_t nFoundBase = Narrow(diff.m_found.size());
        const size_t nEnd = std::min(twins.size(), (nBlock + 1) * g_nBlockRecords);
        for (size_t nB = nBlock * g_nBlockRecords; nB < nEnd; ++nB) {
            if (diff.m_details[nB] == CDiff::g_nNoDetail)
                continue;
            // One detail number serves both lists; the kind tells which of them it points into.
            diff.m_details[nB] += diff.Kind(nB) == EDiffKind::eNew ? nFoundBase : nChangedBase;
        }
        for (CDiff::CChanged& changed : part.changed) {
            changed.nFirstField += nFieldsBase;
            changed.nFirstOther += nOthersBase;
        }
        diff.m_changed.insert(diff.m_changed.end(), part.changed.begin(), part.changed.end());
        diff.m_fields.insert(diff.m_fields.end(), part.fields.begin(), part.fields.end());
        for (std::string& strOther : part.others)
            diff.m_others.push_back(std::move(strOther));
        diff.m_found.insert(diff.m_found.end(), part.found.begin(), part.found.end());
        for (int i = 0; i < 3; ++i)
            diff.m_anCounts[i] += part.anCounts[i];
        // Drops the block's lists once they are joined, rather than holding every block's copy to
        // the end.
        part = CDiff::CPart();
    }
    ListOneSided(diff, twins);
    return diff;
}

// Fills an entry that may be reused from another record, so its lists are cleared first. pB, when
// not null, must be the view of record nB and spares reading it again.
void CDiff::GetEntry(size_t nB, CDiffEntry& entry, const CRecordView* pB) const
{
    entry.eKind = Kind(nB);
    entry.nB = nB;
    // 0 also stands in for no twin, so nA means something only when the kind is not eNew.
    entry.nA = m_twins[nB] >= 0 ? static_cast<size_t>(m_twins[nB]) : 0;
    entry.bByIdentity = (m_kinds[nB] & g_bByIdentity) != 0;
    entry.changed.clear();
    entry.others.clear();
    entry.closest.reset();
    const std::uint32_t nDetail = m_details[nB];
    // Reached by equal pairs, and by new records when the diff was made without explaining.
    if (nDetail == g_nNoDetail)
        return;
    if (entry.eKind == EDiffKind::eChanged) {
        const CChanged& changed = m_changed[nDetail];
        entry.changed.assign(m_fields.begin() + changed.nFirstField,
                             m_fields.begin() + changed.nFirstField + changed.nFields);
        entry.others.assign(m_others.begin() + changed.nFirstOther,
                            m_others.begin() + changed.nFirstOther + changed.nOthers);
        return;
    }
    const CFound& found = m_found[nDetail];
    CClosest& closest = entry.closest.emplace();
    closest.bFound = found.bFound;
    closest.nA = found.nA;
    closest.nAgreeing = found.nAgreeing;
    closest.nCompared = m_compared.size();
    // With no closest record there is nothing to list mismatches against.
    if (!found.bFound)
        return;
    if (pB != nullptr) {
        AddMismatches(schema, m_compared, recordsA, *pB, closest);
        return;
    }
    CRecordView b;
    recordsB.Get(nB, b);
    AddMismatches(schema, m_compared, recordsA, b, closest);
}

// Looks at both sides: two records of B equal to A's only record count as same and leave nothing
// gone, yet the double claim makes this true.
bool CDiff::AnyDifference() const
{
    return m_anCounts[static_cast<int>(EDiffKind::eChanged)] != 0 || m_anCounts[static_cast<int>(EDiffKind::eNew)] != 0 ||
           !gone.empty() || !claimedTwice.empty();
}

// The first three numbers count records of B and add up to its size; the last two count records of
// A, so a record claimed twice is also behind two or more of the first.
std::string CDiff::Counts() const
{
    return "same: " + std::to_string(m_anCounts[0]) + ", changed: " + std::to_string(m_anCounts[1]) +
           ", new: " + std::to_string(m_anCounts[2]) + ", gone: " + std::to_string(gone.size()) +
           ", claimed twice: " + std::to_string(claimedTwice.size());
}
