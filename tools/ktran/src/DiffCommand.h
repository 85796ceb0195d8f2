// ktran diff.
// Each subcommand loads what it needs, does its work, and returns its
// standard output as text, so that nothing reaches stdout unless the whole
// run succeeds. Failures are thrown as CKtranError.
#ifndef KTRAN_DIFF_COMMAND_H
#define KTRAN_DIFF_COMMAND_H

#include <string>

#include "DiffOutput.h"
#include "SchemaOptions.h"
#include "recordfiles/Pairing.h"

struct CDiffOptions {
    CSchemaOptions schema;
    std::string strPathA;
    std::string strPathB;
    EDiffFormat eFormat = EDiffFormat::eText;
    bool bColor = false;
    bool bExplain = false;
    EPairBy ePairBy = EPairBy::eAuto;   // --by-id, --by-content
    size_t nThreads = 1;   // --threads, resolved: the partitions paired side by side
};

// What a synchronisation of A with B would do, record by record, handed
// to write piece by piece once both files are read and paired (so that
// nothing reaches it from a run that fails on its input); strSummary
// receives the counts line, bDiffers whether anything differs.
void RunDiff(const CDiffOptions& options, const COutputSink& write, std::string& strSummary, bool& bDiffers);

#endif
