// Field values compared the way the database compares them, and the way a
// synchronisation would: the tool's own reading of the documented matching
// rules, used to say what differs and why. What pairs is always the
// database's answer; nothing here decides it.
#ifndef KTRAN_TOOL_FIELDVALUES_H
#define KTRAN_TOOL_FIELDVALUES_H

#include <string>

#include "LoadedRecords.h"
#include "Schema.h"

// The text with the strip set removed and A to Z in lower case: two strings
// are equal under the lenient rule exactly when their keys are equal.
std::string LenientKey(const std::string& strText);

// A key of a present value under the matching rules: equal keys, for two
// present values, mean equal values (apart from code 711's empty texts,
// which MatchingValues sees to). Binary values all share one key.
std::string MatchingKey(const CFieldDef& field, const CLoadedValue& value);

// Whether the database would find the two values of this compared field
// equal: both present, equal keys, and not two empty texts of code 711.
bool MatchingValues(const CFieldDef& field, const CLoadedValue& a, const std::string& strKeyA,
                    const CLoadedValue& b, const std::string& strKeyB);

// Whether the two values are the same as written: both absent, or both
// present and equal, strings byte for byte, other types as parsed values
// ("1.50" is "1.5", binary by its bytes).
bool SameValues(const CFieldDef& field, const CLoadedValue& a, const CLoadedValue& b);

// Why the database finds two values of a compared field unequal, in a few
// words; empty when it finds them equal.
std::string MismatchReason(const CFieldDef& field, const CLoadedValue& a, const CLoadedValue& b);

// The field's code, the low 16 bits of its flag word.
std::uint16_t FieldCode(const CFieldDef& field);

#endif
