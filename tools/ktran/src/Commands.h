// The three subcommands. Each loads what it needs, does its work, and
// returns its standard output as text, so that nothing reaches stdout
// unless the whole run succeeds. Failures are thrown as CKtranError.
#ifndef KTRAN_TOOL_COMMANDS_H
#define KTRAN_TOOL_COMMANDS_H

#include <cstdint>
#include <optional>
#include <string>

#include "InputOptions.h"
#include "PairOutput.h"
#include "Schema.h"

// What every subcommand is given: the schema file (empty: the built-in
// schema of the data's format), the overrides of its application type and
// exclusion switch, and how to read the data files.
struct CSchemaOptions {
    std::string strSchemaPath;
    CInputOptions input;
    std::optional<std::uint32_t> dwApplicationType;
    std::optional<bool> bExclusion;
    bool bShowProgress = false;
};

struct CPairOptions {
    CSchemaOptions schema;
    std::string strPathA;
    std::string strPathB;
    EPairFormat eFormat = EPairFormat::eTsv;
    bool bHeader = false;   // a header line for the tsv format
};

struct CWalkOptions {
    CSchemaOptions schema;
    std::string strPath;
    bool bSort = false;
};

struct CDumpOptions {
    CSchemaOptions schema;
    std::string strPath;
    int nRecords = -1;
    int nFields = -1;
    std::string strOutput;   // where the dump goes; stdout when empty
};

// The schema file, or the built-in schema for strDataPath's format, with the
// command line's overrides applied.
CSchema ResolveSchema(const CSchemaOptions& options, const std::string& strDataPath);

// Sends stdout to the file from here on (nothing happens for an empty
// name); throws CKtranError when it cannot be created.
void RedirectOutput(const std::string& strPath);

// The pairs, one line per record of B; strSummary receives the counts line.
std::string RunPair(const CPairOptions& options, std::string& strSummary);
// The record ids in the status-ordered walk, one per line.
std::string RunWalk(const CWalkOptions& options);
// The database dump. It is the one output written as it is made: the
// module hands it line by line to the logging hook, which prints it to
// stdout, and nothing can fail once the dump has started.
void RunDump(const CDumpOptions& options);

#endif
