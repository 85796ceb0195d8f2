// A CSV row with its duplicates folded into it (RecordWriter.h, eMerge): its
// empty cells filled from theirs, every other cell as it was written.
#ifndef RECORDFILES_FORMATS_CSVMERGE_H
#define RECORDFILES_FORMATS_CSVMERGE_H

#include <cstddef>
#include <string>
#include <vector>

// One cell as the file wrote it, and its text.
struct CCsvRawCell {
    std::string strRaw;    // with its quotes
    std::string strText;   // without them, a doubled quote as one
};

// The cells of the row that starts strText (a row's bytes, as the CSV
// reader cut them: a quoted cell may span lines), and in strLineEnd what
// follows them.
std::vector<CCsvRawCell> SplitCsvRow(const std::string& strText, char chDelimiter, std::string& strLineEnd);

// The header's cells: those of the first row of strHead (the text before
// the file's first record), after a "sep=" line and blank lines.
std::vector<std::string> CsvHeaderCells(const std::string& strHead, char chDelimiter);

// A cell a duplicate's value did not fill: its column and text.
struct CCsvDroppedCell {
    size_t nColumn;
    std::string strText;
};

// The row strRow with each of its empty cells of a column that abFillable
// marks filled with the first of the members' rows (in order) that is not
// empty there. dropped receives, member by member, the cells of those
// columns that are not empty and differ from the merged row's.
std::string MergeCsvRows(const std::string& strRow, const std::vector<const std::string*>& members, char chDelimiter,
                         const std::vector<bool>& abFillable, std::vector<std::vector<CCsvDroppedCell>>& dropped);

#endif
