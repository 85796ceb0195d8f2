// Writing a data file back as it was read (recordfiles/RecordText.h): every
// record kept exactly as its file wrote it, some left out, or a group of
// duplicates folded into its first record.
#ifndef RECORDFILES_RECORDWRITER_H
#define RECORDFILES_RECORDWRITER_H

#include <string>
#include <vector>

#include "recordfiles/Input.h"
#include "recordfiles/Load.h"
#include "recordfiles/RecordText.h"
#include "recordfiles/Schema.h"

// What becomes of a record (CWriteRequest::fates): g_nWriteKept, written as
// it was read; g_nWriteLeftOut, left out; a record's place (from 0), a
// duplicate of that record, which is kept: left out under eKeepFirst,
// folded into it under eMerge.
constexpr long g_nWriteKept = -1;
constexpr long g_nWriteLeftOut = -2;

enum class EWriteMode {
    eKeepFirst,   // duplicates are left out
    eMerge        // duplicates are folded into the record they duplicate
};

// A value of a duplicate that a merge did not carry into its record.
struct CDroppedValue {
    std::string strRecord;   // the duplicate's id
    std::string strInto;     // the id of the record it was merged into
    std::string strWhat;     // the field id, CSV column or property name ("note", "X-SKYPE")
    std::string strValue;    // the value as the file gave it (a property: its normalised line)
};

struct CWriteRequest {
    const CRecordText& text;   // what the load of the file kept
    // One per record, in load order: g_nWriteKept, g_nWriteLeftOut or the
    // place of the record it duplicates.
    const std::vector<long>& fates;
    EWriteMode eMode = EWriteMode::eKeepFirst;
    // Needed by eMerge, unused otherwise: the schema and the records' values
    // as that load gave them (CLoadOptions::pValues), and the input options
    // it used (for a CSV file's renamed columns).
    const CSchema* pSchema = nullptr;
    const CLoadedRecords* pRecords = nullptr;
    const CInputOptions* pInput = nullptr;
};

// The bytes of the file written back: each segment of the file as it was
// read, in its order, but for records whose fate says otherwise, encoded
// back into the file's encoding with its byte order mark. With every record
// g_nWriteKept, the file's own bytes.
//
// Under eMerge each record that others duplicate is rewritten in place:
//  - a card gains the EMAIL, TEL, ADR, URL and CATEGORIES values of its
//    duplicates that it does not hold yet (judged by the value alone,
//    normalised: an e-mail address or URL without blanks around it and
//    letter case aside, a phone number by its digits alone,
//    an address by its parts without blanks around them and letter case
//    aside, each category on its own); an event gains their ATTENDEE and
//    CATEGORIES values the same way. Each value comes as its duplicate
//    wrote the line, after the record's last line of that property (before
//    its END line when it has none), in the record's line ends; a value
//    from a card of another vCard version, and categories of a line of
//    which the record holds some, are written anew in the record's
//    syntax. The rest of the record stays byte for byte.
//  - a CSV row fills each of its empty cells with the first duplicate's
//    (in file order) that is not empty; the _id and _status columns are
//    never filled. A filled cell is quoted when it must be.
// What else a duplicate holds that its record does not (another value of a
// field, a property or column the record lacks or holds otherwise) is
// given in dropped, in file order; a text the record holds the same under
// the lenient rule (LenientKey) is not, nor what says when and by what a
// copy was written (UID, REV, PRODID, VERSION, DTSTAMP, LAST-MODIFIED, the
// id and status).
//
// Throws CKtranError for a directory (its files are written one by one, by
// their own loads), for a file that cannot be written back as it was read
// (CFileText::strUnwritable; a character the encoding lacks) and for fates
// that do not fit the records (a count other than the records', a place
// out of range, a duplicate of a record that is not kept).
std::string WriteRecordFile(const CWriteRequest& request, std::vector<CDroppedValue>& dropped);

#endif
