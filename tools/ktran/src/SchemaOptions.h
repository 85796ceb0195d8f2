// The options every subcommand shares, and the schema they resolve to.
#ifndef KTRAN_SCHEMA_OPTIONS_H
#define KTRAN_SCHEMA_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "recordfiles/Input.h"
#include "recordfiles/Pairing.h"
#include "recordfiles/Schema.h"

// What every subcommand is given: the schema file (empty: the built-in
// schema of the data's format), the overrides of its application type and
// exclusion switch, and how to read the data files. Pair and diff also take
// the fields to compare (--compare) and the columns to rename (--map for
// both files, --map-a and --map-b for one; here each side's together).
struct CSchemaOptions {
    std::string strSchemaPath;
    CInputOptions input;
    std::optional<std::uint32_t> dwApplicationType;
    std::optional<bool> bExclusion;
    bool bShowProgress = false;
    std::vector<std::string> compare;
    std::vector<std::pair<std::string, std::string>> renamesA, renamesB;
};

// The schema file, or the built-in schema for strDataPath's format, with the
// command line's overrides applied.
CSchema ResolveSchema(const CSchemaOptions& options, const std::string& strDataPath);
// The same for pairing strPathA with strPathB; for a schema file, the
// fields it leaves out of matching are first warned about on stderr, unless
// it is one of the built-in schemas (ktran schema show's output). With
// --compare, exactly the fields it names are compared: without a schema
// file, for CSV data, in a schema of the columns of both headers (each a
// string field; HeaderSchema); otherwise in the schema file or the built-in
// schema, every other field made no_compare. Throws CKtranError for a
// column --compare or --map names that a file lacks, and when the schema's
// codes keep a field in or out of matching against --compare.
CSchema ResolvePairingSchema(const CSchemaOptions& options, const std::string& strPathA,
                             const std::string& strPathB);

// How side A (bSideB false) or B of a pair or diff is read: the shared
// options with the side's renames, and with --compare the refusal of a
// header that lacks a compared field.
CInputOptions SideInput(const CSchemaOptions& options, bool bSideB);

// What is wrong with the --compare and --map of a pair or diff, found
// before the run loads anything, for a command-line error: a column or
// field they name that is not there, said with the one most likely meant.
// Empty when nothing is, and when the files or the schema cannot be read
// (the run then says why). Files that cannot be read twice (stdin, pipes)
// are checked as the load reads them.
std::string KeyProblem(const CSchemaOptions& options, const std::string& strPathA, const std::string& strPathB);

// The same for schema init --compare on strPath.
std::string DraftKeyProblem(const std::string& strPath, const CInputOptions& input,
                            const std::vector<std::string>& compare);

// ", skipped: N" for the summary of pair and diff when the files held
// records that could not be read (each warned about as it was left out);
// empty when none was, so that the summary stays as it always was.
std::string SkippedNote(const CPairing& pairing);

// For walk and dump: the line on stderr that says how many records of the
// file could not be read, when any could not.
void ReportSkipped(const std::string& strPath, long nSkipped);

#endif
