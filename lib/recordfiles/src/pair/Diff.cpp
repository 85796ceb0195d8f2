#include "recordfiles/Diff.h"

#include <optional>

#include "recordfiles/Values.h"

namespace {

CDiffEntry PairedEntry(const CSchema& schema, const CLoadedRecord& a, const CLoadedRecord& b, size_t nA, size_t nB)
{
    CDiffEntry entry;
    entry.nA = nA;
    entry.nB = nB;
    for (size_t nField = 0; nField < schema.fields.size(); ++nField)
        if (!SameValues(schema.fields[nField], a.values[nField], b.values[nField]))
            entry.changed.push_back(nField);
    entry.eKind = entry.changed.empty() ? EDiffKind::eSame : EDiffKind::eChanged;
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
