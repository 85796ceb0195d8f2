// ktran diff: what a synchronisation of A with B would do. The database
// pairs the records; the tool then compares every field of each pair as
// written, and lists what only one side holds.
#include "DiffCommand.h"
#include "recordfiles/Diff.h"
#include "recordfiles/Pairing.h"

void RunDiff(const CDiffOptions& options, const COutputSink& write, std::string& strSummary, bool& bDiffers)
{
    const CSchema schema = ResolvePairingSchema(options.schema, options.strPathA, options.strPathB);
    // The values as written, packed: every field, since a pair that
    // differs shows each field that does.
    CRecordStore recordsA(schema.fields.size()), recordsB(schema.fields.size());
    // Each file is read with the renames of its own side.
    const CInputOptions inputA = SideInput(options.schema, false);
    const CInputOptions inputB = SideInput(options.schema, true);
    CPairRequest request{schema, options.strPathA, options.strPathB, inputA};
    request.pInputB = &inputB;
    request.nThreads = options.nThreads;
    request.bShowProgress = options.schema.bShowProgress;
    request.pStoreA = &recordsA;
    request.pStoreB = &recordsB;
    request.bByIdentity = PairsByIdentity(options.ePairBy, FormatOf(options.schema.input, options.strPathA));
    CPairing pairing = PairFiles(request);

    // A's values are in file order, the order the pairs place A's records in.
    const std::vector<long> twins = TwinsOf(pairing);
    std::vector<bool> byIdentity;
    if (request.bByIdentity)
        for (const CPair& pair : pairing.pairs)
            byIdentity.push_back(pair.bByIdentity);
    strSummary = "A: " + Counted(pairing.nRecordsA, "record") + ", B: " + Counted(pairing.nRecordsB, "record") + "; ";
    const std::string strSkipped = SkippedNote(pairing);
    // The diff names records by the stores' ids.
    std::vector<CPair>().swap(pairing.pairs);
    const CDiff diff = DiffRecords(schema, recordsA, recordsB, twins, request.bByIdentity ? &byIdentity : nullptr,
                                   options.bExplain, options.nThreads);
    bDiffers = diff.AnyDifference();
    strSummary += diff.Counts() + strSkipped + "\n";
    WriteDiff(diff, options.eFormat, options.bColor, write, options.nThreads);
}
