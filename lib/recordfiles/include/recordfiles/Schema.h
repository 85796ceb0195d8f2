// Schemas of record files: what a schema file describes (the database's
// application type, its exclusion switch and its fields in the order they
// are defined), the built-in schemas of address books and calendars, drafts
// made from a CSV file, and warnings about fields that will not match the
// way their author probably meant.
#ifndef RECORDFILES_SCHEMA_H
#define RECORDFILES_SCHEMA_H

#include <cstddef>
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
// columns left out; a repeated name as ColumnIds gives it), types guessed
// from the first nRows data rows, codes numbered as NumberedCodes numbers
// them, application type 1, exclusion on. Compared are the columns in
// compare, or when it is empty the few that tell the records apart: the
// names (a full name, else first and last names) and e-mail addresses,
// chosen by header and content; phone numbers when there are neither;
// every column otherwise. A column with an empty cell in a sampled row is
// never compared, since an empty cell never matches; every other column is
// no_compare. What was chosen and why, and a column that looks like a
// record id, are appended to strNotes, one line each, each starting with
// "note: " or "warning: ". Throws CKtranError when the file cannot be read
// or parsed, and for a name in compare that is no column of the file.
std::string DraftSchema(const std::string& strPath, const CInputOptions& options, long nRows,
                        const std::vector<std::string>& compare, std::string& strNotes);

// The field ids the columns of a header are known by, in column order: each
// name as written, and a name that repeats an earlier one with "_2", "_3",
// ... after it (its place among the columns of that name, or the next
// number no column of the header is named), so that "a,a" gives "a" and
// "a_2". Empty names stay empty. Drafts take their fields from these ids,
// and the load takes a repeated column as the field of that id when the
// schema has one.
std::vector<std::string> ColumnIds(const std::vector<std::string>& names);

// The columns of a data file as the load first names them, without the
// renames of CInputOptions: a CSV file's header by ColumnIds, the columns
// the readers give address books and calendars (_id and the built-in
// schema's fields). False, and columns untouched, for an input that cannot
// be read twice (stdin, a pipe, a device) or that is no file at all: the
// load reads it and reports on it. Reads no further than the header;
// throws CKtranError as the load would for what it reads.
bool DataColumns(const std::string& strPath, const CInputOptions& options, std::vector<std::string>& columns);

// A schema for the columns of one or more headers: one string field per
// column (_id, _status and empty names left out, a column only once), in
// the order given, codes numbered as in a draft, the columns in compare
// compared and every other flagged no_compare; application type 1,
// exclusion on. Throws CKtranError when there are more columns than codes.
CSchema HeaderSchema(const std::vector<std::string>& columns, const std::vector<std::string>& compare);

// Codes for count fields, in order: from 100 up, passing over the codes
// that have a meaning of their own in matching (those never compared while
// exclusion is on, and the subject code), so that no field of a draft is
// left out of matching or compared by its code alone. Never repeats one and
// never goes past 65535; throws CKtranError when they run out.
std::vector<std::uint16_t> NumberedCodes(size_t nCount);

// The name among names that strName most likely means, for a "did you
// mean": one equal to it apart from letter case, or apart from everything
// but letters and digits ("E-mail" for "email"); else the nearest by edit
// distance, letter case aside, when at most two edits away and fewer than
// half its letters. Empty when none is that close.
std::string ClosestId(const std::string& strName, const std::vector<std::string>& names);

// What the load says of a CSV header that names no field of the schema
// (the wrong delimiter, another letter case, another program's columns),
// without the place: each column with the field it most likely means,
// the schema's fields, and how to rename a column.
std::string NoFieldMessage(const std::vector<std::string>& columns, const CSchema& schema);

// One line per problem, without the "ktran: warning: " prefix: a field
// whose code keeps it out of matching without its author having flagged it
// no_compare, and a schema in which no field is compared. Empty when the
// schema matches as written.
std::vector<std::string> CompareWarnings(const CSchema& schema);

// Whether the database compares each field, in schema order: one entry per
// field of the schema.
std::vector<bool> ComparedFields(const CSchema& schema);

// Edits that turn one text into the other: a character added, dropped or
// changed, or two neighbours swapped ("wlak" is one edit from "walk"). For
// the closest name in messages that say "did you mean"; it costs the
// product of the lengths.
size_t EditDistance(const std::string& strA, const std::string& strB);

#endif
