// ktran pair: for each record of B, the record of A that the database finds
// equal to it.
#include "PairCommand.h"

#include "DiffOutput.h"
#include "recordfiles/Diff.h"
#include "recordfiles/Pairing.h"

namespace {

// The explanations of --explain: as text for stderr, and as JSON inside the
// unpaired entries of the json format.
void Explain(const CSchema& schema, const CRecordStore& recordsA, const CRecordStore& recordsB,
             std::vector<CPair>& pairs, bool bJson, std::string& strExplanations)
{
    const CExplainIndex index(schema, recordsA);
    CRecordView b;
    for (size_t nB = 0; nB < pairs.size(); ++nB) {
        if (pairs[nB].bPaired)
            continue;
        recordsB.Get(nB, b);
        const CClosest closest = index.Closest(b);
        if (bJson)
            pairs[nB].strClosestJson = ClosestJson(schema, recordsA, b, closest);
        else
            strExplanations += pairs[nB].strB + " has no twin\n" + ClosestText(schema, recordsA, b, closest, "    ");
    }
}

} // namespace

std::string RunPair(const CPairOptions& options, std::string& strSummary, std::string& strExplanations)
{
    const CSchema schema = ResolvePairingSchema(options.schema, options.strPathA, options.strPathB);
    // The explanations look at the compared fields alone.
    CRecordStore recordsA(schema.fields.size(), ComparedFields(schema), false);
    CRecordStore recordsB(schema.fields.size(), ComparedFields(schema), false);
    // Each file is read with the renames of its own side.
    const CInputOptions inputA = SideInput(options.schema, false);
    const CInputOptions inputB = SideInput(options.schema, true);
    CPairRequest request{schema, options.strPathA, options.strPathB, inputA};
    request.pInputB = &inputB;
    request.nThreads = options.nThreads;
    request.bShowProgress = options.schema.bShowProgress;
    request.bListUnpairedA = options.bUnpairedA;
    request.bByIdentity = PairsByIdentity(options.ePairBy, FormatOf(options.schema.input, options.strPathA));
    if (options.bExplain) {
        request.pStoreA = &recordsA;
        request.pStoreB = &recordsB;
    }
    CPairing pairing = PairFiles(request);
    if (options.bExplain)
        Explain(schema, recordsA, recordsB, pairing.pairs, options.eFormat == EPairFormat::eJson, strExplanations);

    long nPaired = 0;
    for (const CPair& pair : pairing.pairs)
        nPaired += pair.bPaired ? 1 : 0;
    strSummary = "A: " + Counted(pairing.nRecordsA, "record") + ", B: " + Counted(pairing.nRecordsB, "record") +
                 ", paired: " + std::to_string(nPaired) +
                 ", unpaired: " + std::to_string(static_cast<long>(pairing.pairs.size()) - nPaired) +
                 ", claimed twice: " + std::to_string(pairing.nClaimedTwice) + SkippedNote(pairing) + "\n";
    return FormatPairs(pairing.pairs, options.eFormat, options.bHeader, pairing.unpairedA, request.bByIdentity);
}
