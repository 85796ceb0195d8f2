/*
 * Maps a field type to a fixed English name. The results are string literals, so callers never
 * release them; an unlisted value gives "Invalid".
 */
#include "KFieldTypeText.h"

const char* KFieldTypeText(KFIELDTYPE eType)
{
    switch (eType) {
    case KFT_INTEGER: return "Integer";
    case KFT_FLOAT: return "Floating point";
    case KFT_BOOLEAN: return "Boolean";
    case KFT_STRING: return "String";
    case KFT_DATE: return "Date";
    case KFT_TIME: return "Time";
    case KFT_DATETIME: return "Date/Time";
    case KFT_TIMESPAN: return "TimeSpan";
    case KFT_BINARY: return "Binary";
    }
    return "Invalid";
}
