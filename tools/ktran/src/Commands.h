// The subcommands. Each loads what it needs, does its work, and
// returns its standard output as text, so that nothing reaches stdout
// unless the whole run succeeds. Failures are thrown as CKtranError.
#ifndef KTRAN_TOOL_COMMANDS_H
#define KTRAN_TOOL_COMMANDS_H

#include <cstdint>
#include <optional>
#include <string>

#include "DiffOutput.h"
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
    bool bExplain = false;  // why each record of B without a twin has none
    bool bUnpairedA = false;   // A's records without a twin, after B's lines
};

struct CDiffOptions {
    CSchemaOptions schema;
    std::string strPathA;
    std::string strPathB;
    EDiffFormat eFormat = EDiffFormat::eText;
    bool bColor = false;
    bool bExplain = false;
};

struct CWalkOptions {
    CSchemaOptions schema;
    std::string strPath;
    bool bSort = false;
    bool bJson = false;   // one object per record instead of its id
};

struct CDumpOptions {
    CSchemaOptions schema;
    std::string strPath;
    int nRecords = -1;
    int nFields = -1;
    std::string strOutput;   // where the dump goes; stdout when empty
    bool bJson = false;      // one object per record instead of the database's dump
};

// The schema file, or the built-in schema for strDataPath's format, with the
// command line's overrides applied.
CSchema ResolveSchema(const CSchemaOptions& options, const std::string& strDataPath);
// The same for pairing strPathA with another file; for a schema file, the
// fields it leaves out of matching are first warned about on stderr.
CSchema ResolvePairingSchema(const CSchemaOptions& options, const std::string& strPathA);

// Sends stdout to the file from here on (nothing happens for an empty
// name); throws CKtranError when it cannot be created.
void RedirectOutput(const std::string& strPath);

// The pairs, one line per record of B; strSummary receives the counts line,
// strExplanations (text form) the explanations of --explain.
std::string RunPair(const CPairOptions& options, std::string& strSummary, std::string& strExplanations);
// What a synchronisation of A with B would do, record by record;
// strSummary receives the counts line, bDiffers whether anything differs.
std::string RunDiff(const CDiffOptions& options, std::string& strSummary, bool& bDiffers);
// The record ids in the status-ordered walk, one per line; with bJson one
// object per line: id, status, the sort key when the walk sorts the record's
// group, and the field values.
std::string RunWalk(const CWalkOptions& options);
// The database dump. It is the one output written as it is made: the
// module hands it line by line to the logging hook, which prints it to
// stdout, and nothing can fail once the dump has started.
// With bJson it is the tool's own: one object per record in list order
// (id, status, field values), returned like the other outputs.
void RunDump(const CDumpOptions& options);

#endif
