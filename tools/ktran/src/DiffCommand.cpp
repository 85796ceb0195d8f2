// ktran diff: what a synchronisation of A with B would do. The database
// pairs the records; the tool then compares every field of each pair as
// written, and lists what only one side holds.
#include <unordered_map>

#include "Commands.h"
#include "DiffOutput.h"
#include "Explain.h"
#include "FieldValues.h"
#include "Pairing.h"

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

std::string RunDiff(const CDiffOptions& options, std::string& strSummary, bool& bDiffers)
{
    const CSchema schema = ResolvePairingSchema(options.schema, options.strPathA);
    CLoadedRecords recordsA, recordsB;
    CPairRequest request{schema, options.strPathA, options.strPathB, options.schema.input};
    request.bShowProgress = options.schema.bShowProgress;
    request.pValuesA = &recordsA;
    request.pValuesB = &recordsB;
    const CPairing pairing = PairFiles(request);

    // Record ids are unique within a file, so the pairs' ids lead back to
    // A's records.
    std::unordered_map<std::string, size_t> indexOfA;
    indexOfA.reserve(recordsA.size());
    for (size_t nA = 0; nA < recordsA.size(); ++nA)
        indexOfA.emplace(recordsA[nA].strId, nA);
    std::optional<CExplainIndex> explainer;
    if (options.bExplain)
        explainer.emplace(schema, recordsA);

    CDiff diff{schema, recordsA, recordsB, {}, {}, {}};
    std::vector<std::vector<size_t>> claimants(recordsA.size());
    for (size_t nB = 0; nB < pairing.pairs.size(); ++nB) {
        const CPair& pair = pairing.pairs[nB];
        if (!pair.bPaired) {
            CDiffEntry entry;
            entry.nB = nB;
            if (explainer)
                entry.closest = explainer->Closest(recordsB[nB]);
            diff.entries.push_back(std::move(entry));
            continue;
        }
        const size_t nA = indexOfA.at(pair.strA);
        claimants[nA].push_back(nB);
        diff.entries.push_back(PairedEntry(schema, recordsA[nA], recordsB[nB], nA, nB));
    }
    ListOneSided(diff, claimants);
    bDiffers = diff.AnyDifference();
    strSummary = "A: " + Counted(pairing.nRecordsA, "record") + ", B: " + Counted(pairing.nRecordsB, "record") +
                 "; " + diff.Counts() + "\n";
    return FormatDiff(diff, options.eFormat, options.bColor);
}
