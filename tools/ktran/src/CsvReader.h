// RFC 4180 files read row by row, each row with the line it starts on, so
// that every later complaint about a cell can point at it.
#ifndef KTRAN_TOOL_CSVREADER_H
#define KTRAN_TOOL_CSVREADER_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct CCsvCell {
    std::string strText;
    bool bEmpty = false;   // unquoted and empty; a quoted "" is an empty text
};

struct CCsvRow {
    long nLine = 0;        // the line the row starts on
    std::vector<CCsvCell> cells;
};

using CsvRowHandler = std::function<void(const CCsvRow&)>;

// Hands every row of strData (the contents of strPath) to onRow, in file
// order. Cells are kept exactly as written: no blanks are trimmed. Blank
// lines are skipped; a leading UTF-8 byte order mark is dropped. A line ends
// at LF, CR LF or a lone CR, as rows do, and lines are counted so. The row
// handed to onRow is valid only during the call. Throws CKtranError for
// broken quoting, for text that is not UTF-8 and for NUL bytes. Cells are
// separated by chDelimiter.
void ReadCsv(const std::string& strPath, const std::string& strData, const CsvRowHandler& onRow,
             char chDelimiter = ',');

// The size of the blocks ReadCsvInput reads.
constexpr size_t g_nCsvInputBlock = 65536;

// ReadCsv for the file strPath ("-": standard input), read nBlockSize bytes
// at a time, so that its text is never held whole; the rows, lines and
// errors are those of ReadCsv over the whole text after
// DropTrailingBlankLines. With chDelimiter 0 the delimiter is that of
// DetectDelimiter. Also throws CKtranError when the file cannot be read.
void ReadCsvInput(const std::string& strPath, const CsvRowHandler& onRow, char chDelimiter = 0,
                  size_t nBlockSize = g_nCsvInputBlock);

#endif
