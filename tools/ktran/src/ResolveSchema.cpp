/*
 * Loads the schema file, then lets options that are set, even to 0 or false, override it.
 */
#include "Commands.h"

CSchema ResolveSchema(const CSchemaOptions& options)
{
    CSchema schema = LoadSchema(options.strSchemaPath);
    if (options.dwApplicationType)
        schema.dwApplicationType = *options.dwApplicationType;
    if (options.bExclusion)
        schema.bExclusion = *options.bExclusion;
    return schema;
}
