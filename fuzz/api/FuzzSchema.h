// The fixed schema that the API-sequence fuzzer defines in its databases:
// one field of every type, with codes chosen so that matching, the code
// sets and the date sort all have something to do.
#ifndef KTRAN_FUZZ_FUZZSCHEMA_H
#define KTRAN_FUZZ_FUZZSCHEMA_H

#include <cstddef>
#include <cstdint>

#include "KTypes.h"

struct SFuzzField {
    const char* pszId;
    KFIELDTYPE eType;
    std::uint32_t dwFlags;
};

constexpr std::size_t kFuzzFieldCount = 10;
// Field number kFuzzFieldCount stands for an id that is not in the schema.
constexpr const char* kUnknownFieldId = "zz";

extern const SFuzzField g_aFuzzFields[kFuzzFieldCount];

// The id of field n, or the unknown id for n == kFuzzFieldCount.
const char* FuzzFieldId(std::size_t nField);
// The field code: the low 16 bits of the flags word.
std::uint32_t FuzzFieldCode(std::size_t nField);

#endif
