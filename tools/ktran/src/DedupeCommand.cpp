// ktran dedupe: each record of one file, in file order, asked for its twin
// among the records before it.
#include "DedupeCommand.h"

#include "DedupeOutput.h"
#include "recordfiles/Dedupe.h"
#include "recordfiles/Pairing.h"

// The steps are tied together by references: DedupeFile fills values through the pointer in
// request, and explained refers to schema and values without copying them, so these must live
// until the listing is made.
std::string RunDedupe(const CDedupeOptions& options, std::string& strSummary, std::string& strExplanations)
{
    // One file stands on both sides of the pairing, so its path is given twice.
    const CSchema schema = ResolvePairingSchema(options.schema, options.strPath, options.strPath);
    const CInputOptions input = SideInput(options.schema, false);
    CLoadedRecords values;
    CDedupeRequest request{schema, options.strPath, input};
    request.bShowProgress = options.schema.bShowProgress;
    request.bByIdentity = PairsByIdentity(options.ePairBy, FormatOf(input, options.strPath));
    if (options.bExplain)
        request.pValues = &values;
    const CDedupe dedupe = DedupeFile(request);

    const CDedupeValues explained{schema, values};
    // JSON explanations go inside the entries of the listing. With eWrite there is no listing to
    // hold them, so --explain gives the text form instead, whatever the format.
    const bool bJsonExplain = options.bExplain && options.eFormat == EPairFormat::eJson && !options.eWrite;
    if (options.bExplain && !bJsonExplain)
        strExplanations = ExplainGroups(dedupe, explained);
    strSummary = "records: " + std::to_string(dedupe.records.size()) +
                 ", groups with duplicates: " + std::to_string(dedupe.nGroups) +
                 ", duplicates: " + std::to_string(dedupe.nDuplicates) +
                 (dedupe.nSkipped > 0 ? ", skipped: " + std::to_string(dedupe.nSkipped) : std::string()) + "\n";
    // WriteDeduped sends the file out itself, so no text is left to return.
    if (options.eWrite) {
        WriteDeduped(options.strPath, input, schema, dedupe, *options.eWrite, options.strOutput, options.bQuiet);
        return std::string();
    }
    return FormatDuplicates(dedupe, options.eFormat, options.bHeader, request.bByIdentity,
                            bJsonExplain ? &explained : nullptr);
}
