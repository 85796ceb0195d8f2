// ktran diff: what a synchronisation of A with B would do. The database
// pairs the records; the tool then compares every field of each pair as
// written, and lists what only one side holds.
#include "DiffCommand.h"
#include "recordfiles/Diff.h"
#include "recordfiles/Pairing.h"

std::string RunDiff(const CDiffOptions& options, std::string& strSummary, bool& bDiffers)
{
    const CSchema schema = ResolvePairingSchema(options.schema, options.strPathA, options.strPathB);
    CLoadedRecords recordsA, recordsB;
    CPairRequest request{schema, options.strPathA, options.strPathB, options.schema.input};
    request.bShowProgress = options.schema.bShowProgress;
    request.pValuesA = &recordsA;
    request.pValuesB = &recordsB;
    request.bByIdentity = PairsByIdentity(options.ePairBy, FormatOf(options.schema.input, options.strPathA));
    const CPairing pairing = PairSides(request, options.schema);

    // A's values are in file order, the order the pairs place A's records in.
    std::vector<bool> byIdentity;
    for (const CPair& pair : pairing.pairs)
        byIdentity.push_back(pair.bByIdentity);
    const CDiff diff = request.bByIdentity
                           ? DiffRecords(schema, recordsA, recordsB, TwinsOf(pairing), byIdentity, options.bExplain)
                           : DiffRecords(schema, recordsA, recordsB, TwinsOf(pairing), options.bExplain);
    bDiffers = diff.AnyDifference();
    strSummary = "A: " + Counted(pairing.nRecordsA, "record") + ", B: " + Counted(pairing.nRecordsB, "record") +
                 "; " + diff.Counts() + SkippedNote(pairing) + "\n";
    return FormatDiff(diff, options.eFormat, options.bColor);
}
