// Field values of record files: the text forms of each type in data files,
// a cell stored into a record, base64 for binary cells, and values compared
// the way the database compares them.
#ifndef RECORDFILES_VALUES_H
#define RECORDFILES_VALUES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "afxdate.h"
#include "KTranDB.h"
#include "recordfiles/Error.h"
#include "recordfiles/Input.h"
#include "recordfiles/Load.h"
#include "recordfiles/RecordStore.h"
#include "recordfiles/Schema.h"

// The text forms of field values. Each parser takes the whole cell and
// gives false, leaving the out-parameter unspecified, for anything it does
// not accept exactly: a value is never guessed from part of a cell.
//
// Decimal, optional sign, within 32 bits.
bool ParseInteger(const std::string& strCell, std::int32_t& nOut);
// Decimal with optional fraction and exponent ("-1.5e3"): every value whose
// nearest double is finite, subnormals and underflow to zero included.
bool ParseDecimal(const std::string& strCell, double& dOut);
// true / false / 1 / 0, letters in any case.
bool ParseBoolean(const std::string& strCell, unsigned char& bOut);
// yyyy-mm-dd, a real calendar day in the years 100 to 9999.
bool ParseDate(const std::string& strCell, COleDateTime& dtOut);
// hh:mm:ss or hh:mm, kept as that time of day on day 0 (1899-12-30).
bool ParseTime(const std::string& strCell, COleDateTime& dtOut);
// yyyy-mm-dd hh:mm:ss, with a blank or a 'T' between date and time; the
// seconds may be left out, and a 'Z' or an offset (+01:00) converts the
// moment to UTC.
bool ParseDateTime(const std::string& strCell, COleDateTime& dtOut);
// d:hh:mm:ss, any number of whole days.
bool ParseTimeSpan(const std::string& strCell, COleDateTimeSpan& tsOut);

// Decodes strText (RFC 4648, standard alphabet) into vbOut. Only the
// canonical form is accepted: a length that is a multiple of four, '='
// padding only at the end, no blanks or line breaks, and unused bits of the
// last character zero (so that every block has exactly one spelling).
// Returns false for anything else.
bool DecodeBase64(const std::string& strText, std::vector<unsigned char>& vbOut);

// One field value, typed, outside any record: what a cell's text reads as,
// and what callers with values of their own (Python objects) build. It
// holds no database memory and may be copied and kept freely.
struct CFieldValue {
    enum EKind : std::uint8_t { eNone, eInteger, eDouble, eBoolean, eText, eMoment, eSpan, eBytes };
    EKind eKind = eNone;
    std::int32_t nValue = 0;   // integer; boolean as 0 or 1
    double dValue = 0.0;       // float; the day number of a date, time, date and time, or span
    std::string strBytes;      // text (UTF-8), or the bytes of a binary value
};

// The one reading of a value's text by its field's type, shared by loading,
// comparing and every caller that takes values as text: a string's text is
// its value as it is (eText, the empty text included); the other types take
// exactly the forms above, the whole text (eInteger, eDouble, eBoolean;
// eMoment for a date, time or date and time; eSpan; eBytes from base64).
// Returns false, leaving value unspecified, for text the type does not take
// (the empty text among it) and for a type without a text form.
bool ParseValue(KFIELDTYPE eType, const std::string& strText, CFieldValue& value);

// Stores the value in the record's field of that type; eNone leaves the
// field as it is. Returns the database's answer, KRC_OK or the failing
// call's code. A binary value is first copied into a block of the utility
// library (released before returning): when that fails, nothing is stored,
// its code is returned and *pbBlockFailed, when given, is set to true.
KRETURNCODE StoreValue(CKTranRec& record, const CFieldDef& field, const CFieldValue& value,
                       bool* pbBlockFailed = nullptr);

// Parses the cell by the field's type and stores it in the record. An empty
// cell leaves the field without a value; only a string field takes a quoted
// "" as a value, the empty text. A cell that does not parse is a CKtranError
// naming its place; a refusal of the database is one too.
void StoreCell(CKTranRec& record, const CFieldDef& field, const CCsvCell& cell, const CPlace& place);

// What a cell of the type must look like, as messages say it ("a date
// yyyy-mm-dd"). A static text, never null.
const char* ExpectedForm(KFIELDTYPE eType);

// A cell as a message quotes it: long cells are shortened.
std::string ShownCell(const std::string& strText);

// Field values compared the way the database compares them, and the way a
// synchronisation would: the library's own reading of the documented
// matching rules, used to say what differs and why. What pairs is always the
// database's answer; nothing here decides it.
//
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
// words; empty when it finds them equal. Strings are taken as the database
// holds them (CLoadedValue::Stored), so for data loaded with a fold the
// reason is one that fold leaves: never letter case under EFold::eUnicode,
// never an accent under EFold::eAccents.
std::string MismatchReason(const CFieldDef& field, const CLoadedValue& a, const CLoadedValue& b);

// The same for values of a CRecordStore (CLoadedValue's are seen through
// ViewOf); the functions above answer as these do.
std::string MatchingKey(const CFieldDef& field, const CValueView& value);
bool MatchingValues(const CFieldDef& field, const CValueView& a, const std::string& strKeyA, const CValueView& b,
                    const std::string& strKeyB);
bool SameValues(const CFieldDef& field, const CValueView& a, const CValueView& b);
std::string MismatchReason(const CFieldDef& field, const CValueView& a, const CValueView& b);

// Whether two present values of the field have equal matching keys
// (MatchingKey(a) == MatchingKey(b)), without building the keys of
// strings: what matching looks at for every candidate it weighs.
bool SameMatchingKey(const CFieldDef& field, const CValueView& a, const CValueView& b);

// A 64-bit hash of the value's matching key, equal for equal keys; fixed
// (no seed), never 0. Strings are hashed without building their key.
std::uint64_t MatchingKeyHash(const CFieldDef& field, const CValueView& value);

// The field's code, the low 16 bits of its flag word.
std::uint16_t FieldCode(const CFieldDef& field);

#endif
