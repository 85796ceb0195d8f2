// Shared vocabulary of the record database: result codes, field types,
// record status, last-error codes, field flags and the two shared records.
#ifndef KTRAN_KTYPES_H
#define KTRAN_KTYPES_H

#include <cstdint>

// Result of nearly every operation.
enum KRETURNCODE : std::int32_t {
    KRC_OK = 0,      // success
    KRC_NODATA = 1,  // nothing found, empty slot, end of a walk, not applicable
    KRC_ERROR = 2,   // failure; a last-error code has been set
    KRC_EOF = 5,     // no record at or after the cursor
    KRC_BOF = 6      // the cursor ran off the front
};

// Type of a field. Any other 32-bit value is stored unchanged and is invalid.
enum KFIELDTYPE : std::int32_t {
    KFT_INTEGER = 1,
    KFT_FLOAT = 2,
    KFT_BOOLEAN = 3,
    KFT_STRING = 4,
    KFT_DATE = 5,
    KFT_TIME = 6,
    KFT_DATETIME = 7,
    KFT_TIMESPAN = 8,
    KFT_BINARY = 9
};

// Status of a record; any value is stored, 1 to 4 have a place in the
// status-ordered walk.
enum KRECORDSTATUS : std::int32_t {
    KRECSTATUS_1 = 1,
    KRECSTATUS_2 = 2,
    KRECSTATUS_3 = 3,
    KRECSTATUS_4 = 4
};

// Last-error codes, read back with GetLastKestError (kvUtil.h).
constexpr unsigned KERR_UNKNOWN = 0x3401;
constexpr unsigned KERR_NOT_SUPPORTED = 0x3402;
constexpr unsigned KERR_BAD_POINTER = 0x3405;
constexpr unsigned KERR_LOW_MEMORY = 0x3450;
constexpr unsigned KERR_BAD_RECORD_ID = 0x3650;
constexpr unsigned KERR_FIELD_NOT_FOUND = 0x3651;
constexpr unsigned KERR_DB_CORRUPT = 0x3652;
constexpr unsigned KERR_TYPE_MISMATCH = 0x3653;
constexpr unsigned KERR_ADD_FAILED = 0x3654;
constexpr unsigned KERR_DB_NOT_EMPTY = 0x3655;
constexpr unsigned KERR_DB_EMPTY = 0x3656;
constexpr unsigned KERR_DB_NOT_OPEN = 0x3657;
constexpr unsigned KERR_BAD_POSITION = 0x3658;
constexpr unsigned KERR_RECORD_NOT_FOUND = 0x3659;
constexpr unsigned KERR_FIELD_EXISTS = 0x3666;
constexpr unsigned KERR_BAD_RECURRING = 0x3920;

// Flags word of a field: the low 16 bits are the field code, the rest
// attribute bits.
constexpr std::uint32_t KFF_MANDATORY = 0x00000001;
constexpr std::uint32_t KFF_NO_COMPARE = 0x08000000;
constexpr std::uint32_t KFF_DEFAULT_FILTER = 0x20000000;
constexpr std::uint32_t KFF_CODE_MASK = 0x0000FFFF;

// The absence of a date, time, date-time or span.
constexpr double KDATE_NONE = 1.7e308;

// One field value; its type is known from the field's template.
union tagKFIELD {
    std::int32_t nValue;
    double dValue;
    unsigned char bValue;           // held zero-extended in the first 32 bits
    const char* pszValue;
    const unsigned char* pbValue;   // a binary block (kvUtil.h)
    double dtValue;                 // day number, or a span in days
};
static_assert(sizeof(tagKFIELD) == 8, "tagKFIELD is 8 bytes");

// One field of the schema. The field id is the key it is stored under.
struct tagKTRANFIELDTEMPLATE {
    KFIELDTYPE eType;
    std::uint32_t dwFlags;
    std::uint16_t wDisplayOrder;
    char* pszName;                  // owned copy; may be null
    std::int32_t nIndex;            // slot in every record's value array
};

#endif
