// Address books and calendars read as rows with a fixed header, so that
// they load through the same path as CSV files: the readers hand on one
// header row of column names, then one row per card or event.
#ifndef RECORDFILES_FORMATS_EXPORTROWS_H
#define RECORDFILES_FORMATS_EXPORTROWS_H

#include <map>
#include <string>
#include <vector>

#include "formats/RecordSkips.h"
#include "recordfiles/Input.h"

// One value of a record, by its column's place: absent (no value), or a
// text ("" the empty text).
struct CExportValue {
    bool bPresent = false;
    std::string strText;
};
using CExportValues = std::vector<CExportValue>;

class CExportRows {
public:
    // The columns, in the order the rows give them ("_id" among them).
    // Records that cannot be read are reported to skips.
    CExportRows(const std::string& strPath, const CsvRowHandler& onRow, CRecordSkips& skips,
                std::vector<std::string> columns);

    // One record: the values by column name, the line its item starts on
    // and its bytes [nBegin, nEnd) in the text (CCsvRow::nBegin, nEnd).
    // A column not given has no value; a text column given as "" holds the
    // empty text. A record with text that is not UTF-8 is skipped.
    void Add(long nLine, size_t nBegin, size_t nEnd, const std::map<std::string, std::string>& values);
    // The same with the values in column order, one per column; their texts
    // are moved into the row.
    void Add(long nLine, size_t nBegin, size_t nEnd, CExportValues& values);

private:
    const std::string& m_strPath;
    const CsvRowHandler& m_onRow;
    CRecordSkips& m_skips;
    std::vector<std::string> m_columns;
    CCsvRow m_row;   // reused from record to record
};

// The lines on which each item of the file starts: every line that reads
// strBegin ("BEGIN:VCARD"), letter case and blanks aside.
std::vector<long> BeginLines(const std::string& strData, const std::string& strBegin);

#endif
