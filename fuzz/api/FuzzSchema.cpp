#include "FuzzSchema.h"

// Codes 8 and 9 are the date and time of the application-type-2 sort,
// code 11 the date of the type-3 sort; 711 is the one code that the
// restricted application type 20 compares (and that its flag never
// excludes); code 5 is always excluded once exclusion is built, and the
// no_compare flag on "t" excludes it too.
const SFuzzField g_aFuzzFields[kFuzzFieldCount] = {
    {"n", KFT_INTEGER, 100},
    {"f", KFT_FLOAT, 101},
    {"b", KFT_BOOLEAN, 102},
    {"s", KFT_STRING, 711 | KFF_NO_COMPARE},
    {"t", KFT_STRING, 103 | KFF_NO_COMPARE},
    {"d", KFT_DATE, 8},
    {"tm", KFT_TIME, 9},
    {"dt", KFT_DATETIME, 11},
    {"ts", KFT_TIMESPAN, 5},
    {"bin", KFT_BINARY, 104},
};

const char* FuzzFieldId(std::size_t nField)
{
    return nField < kFuzzFieldCount ? g_aFuzzFields[nField].pszId : kUnknownFieldId;
}

std::uint32_t FuzzFieldCode(std::size_t nField)
{
    return g_aFuzzFields[nField].dwFlags & KFF_CODE_MASK;
}
