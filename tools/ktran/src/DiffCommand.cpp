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
    // Each file is read with the renames of its own side.
    const CInputOptions inputA = SideInput(options.schema, false);
    const CInputOptions inputB = SideInput(options.schema, true);
    CPairRequest request{schema, options.strPathA, options.strPathB, inputA};
    request.pInputB = &inputB;
    request.nThreads = options.nThreads;
    request.bShowProgress = options.schema.bShowProgress;
    request.pValuesA = &recordsA;
    request.pValuesB = &recordsB;
    request.bByIdentity = PairsByIdentity(options.ePairBy, FormatOf(options.schema.input, options.strPathA));
    const CPairing pairing = PairFiles(request);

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
