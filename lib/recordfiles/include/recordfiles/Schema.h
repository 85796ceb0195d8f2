// Schemas of record files: what a schema file describes (the database's
// application type, its exclusion switch and its fields in the order they
// are defined), the built-in schemas of address books and calendars, drafts
// made from a CSV file, and warnings about fields that will not match the
// way their author probably meant.
#ifndef RECORDFILES_SCHEMA_H
#define RECORDFILES_SCHEMA_H

#include <cstdint>
#include <string>
#include <vector>

#include "KTypes.h"
#include "recordfiles/Input.h"

struct CFieldDef {
    std::string strId;
    std::string strName;        // the id when the file gives no name
    KFIELDTYPE eType = KFT_STRING;
    std::uint32_t dwFlags = 0;  // field code in the low 16 bits, then the attribute bits
    std::uint16_t wDisplayOrder = 0;
};

struct CSchema {
    std::uint32_t dwApplicationType = 0;
    bool bExclusion = false;
    std::vector<CFieldDef> fields;

    // The field with this id, or null. The pointer is into fields and lives
    // as long as the schema is not changed.
    const CFieldDef* Find(const std::string& strId) const;
};

// Reads and validates a schema file; throws CKtranError naming the file and
// the offending key on any problem.
CSchema LoadSchema(const std::string& strPath);
// The same for schema text that comes from elsewhere; strSource stands for
// the file name in the messages.
CSchema ParseSchema(const std::string& strText, const std::string& strSource);

// The names used in schema files ("string", "date", ...), shared with
// messages that list them. A static text, never null.
const char* FieldTypeName(KFIELDTYPE eType);

// The built-in schemas, used for address books and calendars when no schema
// file is given. docs/ktran.md describes them field by field.
//
// Application type 1, exclusion on: fn and email are compared; n, tel and
// org are no_compare; bday no_compare; rev a modification time (code 7).
CSchema VcardSchema();
// Application type 2, exclusion on: summary (code 711), start_date (code 8)
// and start_time (code 9) are compared; location is no_compare;
// last_modified (code 7) and dtstamp (code 6) are never compared.
CSchema IcalSchema();
// The built-in schema for a format (eVcard or eIcal), as JSON text (for
// "ktran schema show").
std::string BuiltinSchemaJson(EInputFormat eFormat);

// A draft schema from a CSV file's header and first rows, for the user to
// edit, as JSON: one field per column (the record's own _id and _status
// columns left out), types guessed from the first nRows data rows, codes
// numbered from 100 in column order. Notes for the user (a column that looks
// like a record id) are appended to strNotes, one line each. Throws
// CKtranError when the file cannot be read or parsed.
std::string DraftSchema(const std::string& strPath, const CInputOptions& options, long nRows, std::string& strNotes);

// One line per problem, without the "ktran: warning: " prefix: a field
// whose code keeps it out of matching without its author having flagged it
// no_compare, and a schema in which no field is compared. Empty when the
// schema matches as written.
std::vector<std::string> CompareWarnings(const CSchema& schema);

// Whether the database compares each field, in schema order: one entry per
// field of the schema.
std::vector<bool> ComparedFields(const CSchema& schema);

#endif
