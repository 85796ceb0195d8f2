// What the merges of duplicates share (RecordWriter.h): the values of the
// properties they unite, normalised so that a repeat is known whatever its
// spelling, the lines they add, and their place in the record's text.
#ifndef RECORDFILES_FORMATS_MERGEVALUES_H
#define RECORDFILES_FORMATS_MERGEVALUES_H

#include <cstddef>
#include <string>
#include <vector>

// The normalised value of one value of a property a merge unites (EMAIL,
// ATTENDEE, TEL, URL, ADR, CATEGORIES, as the property's upper-case name),
// its escapes undone: two values with the same key are one. A phone number
// is its digits alone; an address comes as its parts.
std::string MergeKey(const std::string& strName, const std::string& strValue);
std::string AddressKey(const std::vector<std::string>& parts);

// The pieces of a value between the separators chSep that no backslash
// escapes, escapes kept ("a\,b,c" gives "a\,b" and "c").
std::vector<std::string> SplitUnescaped(const std::string& strValue, char chSep);

// A content line of the record's own making, folded as RFC 5545 and RFC
// 2425 fold (at 75 bytes, never inside a UTF-8 character: the line end,
// then one blank), with strLineEnd after it.
std::string FoldedLine(const std::string& strLine, const std::string& strLineEnd);

// The line end of the line that starts at nStart: its CRs and LF as they
// stand after the line's text, or CR LF when it has none.
std::string LineEndAfter(const std::string& strText, size_t nStart);

// Where the line after nPos starts: past the line end at or after it (CRs,
// then an LF), as the readers end a line.
size_t NextLineStart(const std::string& strText, size_t nPos);

// A line to add at nAt of a record's text.
struct CMergeInsert {
    size_t nAt;
    std::string strText;   // with its line end
};

// The text with the lines added; lines for one place keep their order.
std::string WithInserts(const std::string& strText, std::vector<CMergeInsert> inserts);

#endif
