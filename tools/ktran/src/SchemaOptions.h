// The options every subcommand shares, and the schema they resolve to.
#ifndef KTRAN_SCHEMA_OPTIONS_H
#define KTRAN_SCHEMA_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>

#include "recordfiles/Input.h"
#include "recordfiles/Pairing.h"
#include "recordfiles/Schema.h"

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

// The schema file, or the built-in schema for strDataPath's format, with the
// command line's overrides applied.
CSchema ResolveSchema(const CSchemaOptions& options, const std::string& strDataPath);
// The same for pairing strPathA with another file; for a schema file, the
// fields it leaves out of matching are first warned about on stderr, unless
// it is one of the built-in schemas (ktran schema show's output).
CSchema ResolvePairingSchema(const CSchemaOptions& options, const std::string& strPathA);

// ", skipped: N" for the summary of pair and diff when the files held
// records that could not be read (each warned about as it was left out);
// empty when none was, so that the summary stays as it always was.
std::string SkippedNote(const CPairing& pairing);

// For walk and dump: the line on stderr that says how many records of the
// file could not be read, when any could not.
void ReportSkipped(const std::string& strPath, long nSkipped);

#endif
