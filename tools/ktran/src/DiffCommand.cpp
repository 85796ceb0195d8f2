// ktran diff: what a synchronisation of A with B would do. The database
// pairs the records; the tool then compares every field of each pair as
// written, and lists what only one side holds.
#include <unordered_map>

#include "DiffCommand.h"
#include "recordfiles/Diff.h"
#include "recordfiles/Pairing.h"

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
    std::vector<long> twins;
    twins.reserve(pairing.pairs.size());
    for (const CPair& pair : pairing.pairs)
        twins.push_back(pair.bPaired ? static_cast<long>(indexOfA.at(pair.strA)) : -1L);

    const CDiff diff = DiffRecords(schema, recordsA, recordsB, twins, options.bExplain);
    bDiffers = diff.AnyDifference();
    strSummary = "A: " + Counted(pairing.nRecordsA, "record") + ", B: " + Counted(pairing.nRecordsB, "record") +
                 "; " + diff.Counts() + "\n";
    return FormatDiff(diff, options.eFormat, options.bColor);
}
