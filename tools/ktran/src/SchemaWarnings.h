// Warnings about a schema that will not match the way its author probably
// meant: fields that are never compared, or no compared field at all (when
// nothing pairs).
#ifndef KTRAN_TOOL_SCHEMAWARNINGS_H
#define KTRAN_TOOL_SCHEMAWARNINGS_H

#include <string>
#include <vector>

#include "Schema.h"

// One line per problem, without the "ktran: warning: " prefix: a field
// whose code keeps it out of matching without its author having flagged it
// no_compare, and a schema in which no field is compared.
std::vector<std::string> CompareWarnings(const CSchema& schema);

// Whether the database compares each field, in schema order.
std::vector<bool> ComparedFields(const CSchema& schema);

#endif
