#include <cerrno>
#include <cstdio>
#include <cstring>

#include "SchemaOptions.h"
#include "recordfiles/Error.h"
#include "recordfiles/Schema.h"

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
    if (options.dwApplicationType)
        schema.dwApplicationType = *options.dwApplicationType;
    if (options.bExclusion)
        schema.bExclusion = *options.bExclusion;
    return schema;
}

CSchema ResolvePairingSchema(const CSchemaOptions& options, const std::string& strPathA)
{
    const CSchema schema = ResolveSchema(options, strPathA);
    // The built-in schemas leave fields out of matching on purpose.
    if (!options.strSchemaPath.empty())
        for (const std::string& strWarning : CompareWarnings(schema))
            std::fprintf(stderr, "ktran: warning: %s\n", strWarning.c_str());
    return schema;
}
