// ktran dedupe.
// Like every subcommand it loads what it needs and returns its standard
// output as text, so that nothing reaches stdout unless the whole run
// succeeds; failures are thrown as CKtranError. Writing the file back is
// WriteDeduped's (DedupeWrite.h).
#ifndef KTRAN_DEDUPE_COMMAND_H
#define KTRAN_DEDUPE_COMMAND_H

#include <optional>
#include <string>

#include "DedupeWrite.h"
#include "PairOutput.h"
#include "SchemaOptions.h"

struct CDedupeOptions {
    CSchemaOptions schema;   // with --map's renames as renamesA
    std::string strPath;
    EPairFormat eFormat = EPairFormat::eTsv;
    bool bHeader = false;               // a header line for the tsv format
    bool bExplain = false;              // the fields that made each group's members equal
    EPairBy ePairBy = EPairBy::eAuto;   // --by-id, --by-content
    std::optional<EDedupeWrite> eWrite;   // --keep first, --merge: write the file back instead of listing
    std::string strOutput;                // -o, where the file written back goes (empty: stdout)
    bool bQuiet = false;                  // --quiet: no list of the values --merge drops
};

// Finds the duplicates of the file. Without eWrite, returns the listing,
// one line per record that has a leader; with it, has WriteDeduped write
// the file back (to strOutput) and returns nothing. strSummary receives the
// counts line, strExplanations (text form) the explanations of --explain.
std::string RunDedupe(const CDedupeOptions& options, std::string& strSummary, std::string& strExplanations);

#endif
