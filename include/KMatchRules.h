// The rules by which the database decides that two records match, as
// values: what the lenient string comparison skips, the codes that never
// take part, and the subject code with its application type. The module
// compares by them, and everything that explains or documents a match (the
// record-files library, the Python module, docs/matching.md) reads them
// from here, so that no copy can drift.
#ifndef KTRANDB_KMATCHRULES_H
#define KTRANDB_KMATCHRULES_H

#include <cstdint>

// Characters that do not count when strings are compared leniently:
// spacing, line ends and most punctuation. The colon, quotes, brackets and
// every byte above 0x7F do count. Letter case is ignored for A to Z only.
inline constexpr char g_szMatchStripSet[] = " .,;-()'\r\n\t~!@#$%^&*_+=<>?/";

// Field codes that never take part in a comparison while the exclusion
// switch is on, whatever the schema says, in the order they enter the
// excluded set.
inline constexpr std::uint16_t g_awAlwaysExcludedCodes[] = {2, 3, 5, 6, 7, 204};

// The subject code. Its empty strings never match (an item without a
// subject is not the same item as another without one); KFF_NO_COMPARE
// does not exclude it; and for g_dwSubjectOnlyType it is the one code
// compared.
inline constexpr std::uint16_t g_wSubjectCode = 711;

// The application type whose records match on the subject code alone.
inline constexpr std::uint32_t g_dwSubjectOnlyType = 20;

#endif
