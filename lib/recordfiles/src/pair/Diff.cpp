#include "recordfiles/Diff.h"

#include <algorithm>
#include <optional>

#include "recordfiles/Values.h"

namespace {

// The names of what no field holds whose texts differ; a name that one side
// lacks is the empty text there. Both lists are sorted by name.
std::vector<std::string> OthersDiffering(const CLoadedRecord& a, const CLoadedRecord& b)
{
    std::vector<std::string> differing;
    size_t nA = 0, nB = 0;
    while (nA < a.others.size() || nB < b.others.size()) {
        const CLoadedOther* pA = nA < a.others.size() ? &a.others[nA] : nullptr;
        const CLoadedOther* pB = nB < b.others.size() ? &b.others[nB] : nullptr;
        if (pA != nullptr && pB != nullptr && pA->strName == pB->strName) {
            if (pA->strText != pB->strText)
                differing.push_back(pA->strName);
            ++nA;
            ++nB;
        } else if (pB == nullptr || (pA != nullptr && pA->strName < pB->strName)) {
            if (!pA->strText.empty())
                differing.push_back(pA->strName);
            ++nA;
        } else {
            if (!pB->strText.empty())
                differing.push_back(pB->strName);
            ++nB;
        }
    }
    return differing;
}

CDiffEntry PairedEntry(const CSchema& schema, const CLoadedRecord& a, const CLoadedRecord& b, size_t nA, size_t nB)
{
    CDiffEntry entry;
    entry.nA = nA;
    entry.nB = nB;
    for (size_t nField = 0; nField < schema.fields.size(); ++nField)
        if (!SameValues(schema.fields[nField], a.values[nField], b.values[nField]))
            entry.changed.push_back(nField);
    entry.others = OthersDiffering(a, b);
    entry.eKind = entry.changed.empty() && entry.others.empty() ? EDiffKind::eSame : EDiffKind::eChanged;
    return entry;
}

void ListOneSided(CDiff& diff, const std::vector<std::vector<size_t>>& claimants)
{
    for (size_t nA = 0; nA < claimants.size(); ++nA) {
        if (claimants[nA].empty())
            diff.gone.push_back(nA);
        else if (claimants[nA].size() > 1)
            diff.claimedTwice.push_back(CClaimedTwice{nA, claimants[nA]});
    }
}

} // namespace

const CLoadedOther* FindOther(const CLoadedRecord& record, const std::string& strName)
{
    const auto it = std::lower_bound(record.others.begin(), record.others.end(), strName,
                                     [](const CLoadedOther& other, const std::string& strKey) { return other.strName < strKey; });
    return it != record.others.end() && it->strName == strName ? &*it : nullptr;
}

CDiff DiffRecords(const CSchema& schema, const CLoadedRecords& recordsA, const CLoadedRecords& recordsB,
                  const std::vector<long>& twins, const std::vector<bool>& byIdentity, bool bExplain)
{
    CDiff diff = DiffRecords(schema, recordsA, recordsB, twins, bExplain);
    diff.bByIdentity = true;
    for (CDiffEntry& entry : diff.entries)
        entry.bByIdentity = entry.eKind != EDiffKind::eNew && entry.nB < byIdentity.size() && byIdentity[entry.nB];
    return diff;
}

CDiff DiffRecords(const CSchema& schema, const CLoadedRecords& recordsA, const CLoadedRecords& recordsB,
                  const std::vector<long>& twins, bool bExplain)
{
    std::optional<CExplainIndex> explainer;
    if (bExplain)
        explainer.emplace(schema, recordsA);

    CDiff diff{schema, recordsA, recordsB, {}, {}, {}};
    std::vector<std::vector<size_t>> claimants(recordsA.size());
    for (size_t nB = 0; nB < twins.size(); ++nB) {
        if (twins[nB] < 0) {
            CDiffEntry entry;
            entry.nB = nB;
            if (explainer)
                entry.closest = explainer->Closest(recordsB[nB]);
            diff.entries.push_back(std::move(entry));
            continue;
        }
        const size_t nA = static_cast<size_t>(twins[nB]);
        claimants[nA].push_back(nB);
        diff.entries.push_back(PairedEntry(schema, recordsA[nA], recordsB[nB], nA, nB));
    }
    ListOneSided(diff, claimants);
    return diff;
}

bool CDiff::AnyDifference() const
{
    for (const CDiffEntry& entry : entries)
        if (entry.eKind != EDiffKind::eSame)
            return true;
    return !gone.empty() || !claimedTwice.empty();
}

std::string CDiff::Counts() const
{
    long anKinds[3] = {0, 0, 0};
    for (const CDiffEntry& entry : entries)
        ++anKinds[static_cast<int>(entry.eKind)];
    return "same: " + std::to_string(anKinds[0]) + ", changed: " + std::to_string(anKinds[1]) +
           ", new: " + std::to_string(anKinds[2]) + ", gone: " + std::to_string(gone.size()) +
           ", claimed twice: " + std::to_string(claimedTwice.size());
}
