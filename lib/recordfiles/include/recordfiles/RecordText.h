// A data file as it was read, kept so that it can be written back byte for
// byte: its text cut into segments, each either the raw text of one record
// or bytes that belong to no record (a CSV header row and "sep=" line, blank
// lines, a calendar's head and time zones, cards or events left out as
// unreadable, whatever follows the last record). Put together unchanged,
// the segments are the text the readers read; encoded back, they are the
// file.
#ifndef RECORDFILES_RECORDTEXT_H
#define RECORDFILES_RECORDTEXT_H

#include <cstddef>
#include <string>
#include <vector>

#include "recordfiles/Input.h"

// CTextSegment::nRecord of bytes that belong to no record.
constexpr long g_nKeptBytes = -1;

// One segment of a file's text.
struct CTextSegment {
    long nRecord = g_nKeptBytes;   // the record's place in load order (from 0), or g_nKeptBytes
    size_t nBegin = 0;             // its bytes in CFileText::strText: [nBegin, nEnd)
    size_t nEnd = 0;
};

// One file as read. A record's segment runs from the first byte of its
// first line (a CSV row's, a card's BEGIN line, an event's BEGIN line) to
// past the line end of its last line, so that leaving a record out leaves
// its neighbours' lines as they were.
struct CFileText {
    std::string strPath;       // as messages name it
    std::string strText;       // the text the readers read: UTF-8, converted from strEncoding, without its mark
    std::string strEncoding;   // what the file's bytes were: "UTF-8", "UTF-16LE", "UTF-16BE" or the --encoding name
    std::string strMark;       // the byte order mark the file starts with, as its bytes; empty for none
    // Why encoding strText back would not give the file's bytes (a
    // conversion that is not one to one); empty when it gives them.
    std::string strUnwritable;
    std::vector<CTextSegment> segments;   // in file order; together exactly strText
    char chDelimiter = 0;                 // a CSV file's delimiter, as the rows were read with it
};

// What CLoadOptions::pText receives: the file, or each file of a directory
// in the order they were loaded, and their format.
struct CRecordText {
    EInputFormat eFormat = EInputFormat::eAuto;
    bool bDirectory = false;
    std::vector<CFileText> files;
};

// The text of one segment.
inline std::string SegmentText(const CFileText& file, const CTextSegment& segment)
{
    return file.strText.substr(segment.nBegin, segment.nEnd - segment.nBegin);
}

// Text of the file, changed or not, as the file's bytes: encoded back into
// file.strEncoding, the byte order mark first. Throws CKtranError, naming
// the file, when the file cannot be written back (strUnwritable) or the
// text holds a character its encoding lacks.
std::string EncodedFileBytes(const CFileText& file, const std::string& strText);

#endif
