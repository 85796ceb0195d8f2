#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "SchemaOptions.h"
#include "recordfiles/Error.h"
#include "recordfiles/Schema.h"

namespace {

void ApplyOverrides(const CSchemaOptions& options, CSchema& schema)
{
    if (options.dwApplicationType)
        schema.dwApplicationType = *options.dwApplicationType;
    if (options.bExclusion)
        schema.bExclusion = *options.bExclusion;
}

bool SameField(const CFieldDef& a, const CFieldDef& b)
{
    return a.strId == b.strId && a.strName == b.strName && a.eType == b.eType && a.dwFlags == b.dwFlags &&
           a.wDisplayOrder == b.wDisplayOrder;
}

// A schema file that holds one of the built-in schemas, as ktran schema
// show prints them: the same application type, exclusion switch and fields.
bool IsBuiltinSchema(const CSchema& schema)
{
    for (const CSchema& builtin : {VcardSchema(), IcalSchema()})
        if (schema.dwApplicationType == builtin.dwApplicationType && schema.bExclusion == builtin.bExclusion &&
            std::equal(schema.fields.begin(), schema.fields.end(), builtin.fields.begin(), builtin.fields.end(),
                       SameField))
            return true;
    return false;
}

} // namespace

CSchema ResolveSchema(const CSchemaOptions& options, const std::string& strDataPath)
{
    CSchema schema;
    const EInputFormat eFormat = FormatOf(options.input, strDataPath);
    if (!options.strSchemaPath.empty())
        schema = LoadSchema(options.strSchemaPath);
    else if (eFormat == EInputFormat::eVcard)
        schema = VcardSchema();
    else if (eFormat == EInputFormat::eIcal)
        schema = IcalSchema();
    else
        throw CKtranError("--schema is required for CSV data (ktran schema init " + strDataPath + " drafts one)");
    ApplyOverrides(options, schema);
    return schema;
}

std::string SkippedNote(const CPairing& pairing)
{
    const long nSkipped = pairing.nSkippedA + pairing.nSkippedB;
    return nSkipped > 0 ? ", skipped: " + std::to_string(nSkipped) : std::string();
}

void ReportSkipped(const std::string& strPath, long nSkipped)
{
    if (nSkipped > 0)
        std::fprintf(stderr, "ktran: %s: %s skipped\n", strPath.c_str(), Counted(nSkipped, "record").c_str());
}

CSchema ResolvePairingSchema(const CSchemaOptions& options, const std::string& strPathA)
{
    CSchemaOptions written = options;
    written.dwApplicationType.reset();
    written.bExclusion.reset();
    const CSchema file = ResolveSchema(written, strPathA);
    CSchema schema = file;
    ApplyOverrides(options, schema);
    // The built-in schemas leave fields out of matching on purpose, also
    // when they come back as a schema file.
    if (!options.strSchemaPath.empty() && !IsBuiltinSchema(file))
        for (const std::string& strWarning : CompareWarnings(schema))
            std::fprintf(stderr, "ktran: warning: %s\n", strWarning.c_str());
    return schema;
}
