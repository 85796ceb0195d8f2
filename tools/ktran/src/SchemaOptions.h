// The options every subcommand shares, and the schema they resolve to.
#ifndef KTRAN_SCHEMA_OPTIONS_H
#define KTRAN_SCHEMA_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>

#include "recordfiles/Input.h"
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
// fields it leaves out of matching are first warned about on stderr.
CSchema ResolvePairingSchema(const CSchemaOptions& options, const std::string& strPathA);

#endif
