// ktran pair.
// Each subcommand loads what it needs, does its work, and returns its
// standard output as text, so that nothing reaches stdout unless the whole
// run succeeds. Failures are thrown as CKtranError.
#ifndef KTRAN_PAIR_COMMAND_H
#define KTRAN_PAIR_COMMAND_H

#include <string>

#include "PairOutput.h"
#include "SchemaOptions.h"

struct CPairOptions {
    CSchemaOptions schema;
    std::string strPathA;
    std::string strPathB;
    EPairFormat eFormat = EPairFormat::eTsv;
    bool bHeader = false;   // a header line for the tsv format
    bool bExplain = false;  // why each record of B without a twin has none
    bool bUnpairedA = false;   // A's records without a twin, after B's lines
    EPairBy ePairBy = EPairBy::eAuto;   // --by-id, --by-content
    size_t nThreads = 1;   // --threads, resolved: the partitions paired side by side
};

// The pairs, one line per record of B; strSummary receives the counts line,
// strExplanations (text form) the explanations of --explain.
std::string RunPair(const CPairOptions& options, std::string& strSummary, std::string& strExplanations);

#endif
