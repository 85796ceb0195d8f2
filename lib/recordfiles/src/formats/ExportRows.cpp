/*
 * Turns records into CSV-style rows that are all as wide as one fixed column list. The header row
 * goes to the handler during construction, so it comes before the first record. Values given by
 * name are first put in column order, then both forms of Add share one path, which fills a reused
 * row and either hands it on or reports the record as skipped. A separate scan finds the lines on
 * which items start.
 */
#include "formats/ExportRows.h"

#include <cstdio>

#include "recordfiles/Error.h"
#include "text/Utf8.h"

CExportRows::CExportRows(const std::string& strPath, const CsvRowHandler& onRow, CRecordSkips& skips,
                         std::vector<std::string> columns)
    : m_strPath(strPath), m_onRow(onRow), m_skips(skips), m_columns(std::move(columns))
{
    CCsvRow header;
    header.nLine = 1;
    for (const std::string& strColumn : m_columns) {
        CCsvCell cell;
        cell.strText = strColumn;
        header.cells.push_back(cell);
    }
    m_onRow(header);
}

void CExportRows::Add(long nLine, size_t nBegin, size_t nEnd, const std::map<std::string, std::string>& values)
{
    CExportValues inOrder(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const auto it = values.find(m_columns[i]);
        inOrder[i].bPresent = it != values.end();
        if (inOrder[i].bPresent)
            inOrder[i].strText = it->second;
    }
    Add(nLine, nBegin, nEnd, inOrder);
}

void CExportRows::Add(long nLine, size_t nBegin, size_t nEnd, CExportValues& values)
{
    m_row.nLine = nLine;
    m_row.nBegin = nBegin;
    m_row.nEnd = nEnd;
    m_row.cells.resize(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        CCsvCell& cell = m_row.cells[i];
        // A list shorter than the columns leaves the remaining cells empty. A present "" keeps
        // bEmpty false, which tells an empty text from no value.
        cell.bEmpty = i >= values.size() || !values[i].bPresent;
        cell.strText.clear();
        // The swap saves a copy but leaves the cell's cleared string in values, so the caller
        // cannot read the texts again afterwards.
        if (!cell.bEmpty)
            cell.strText.swap(values[i].strText);
        const size_t nBad = IsAsciiWithoutNul(cell.strText.data(), cell.strText.size()) ? std::string::npos
                                                                                         : FindInvalidUtf8(cell.strText);
        if (nBad != std::string::npos) {
            char szByte[8];
            std::snprintf(szByte, sizeof szByte, "0x%02X", static_cast<unsigned char>(cell.strText[nBad]));
            m_skips.Skip(Where(m_strPath, nLine, 1) + "expected UTF-8 text in " + m_columns[i] + ", got the byte " +
                         szByte + " (give the property a CHARSET, or the file's encoding with --encoding)");
            // The handler never gets this row; the next record overwrites the cells filled so far.
            return;
        }
    }
    m_onRow(m_row);
}

std::vector<long> BeginLines(const std::string& strData, const std::string& strBegin)
{
    std::vector<long> lines;
    long nLine = 0;
    size_t nPos = 0;
    while (nPos < strData.size()) {
        ++nLine;
        size_t nEnd = strData.find('\n', nPos);
        if (nEnd == std::string::npos)
            nEnd = strData.size();
        std::string strLine;
        // " Begin:vCard\r" becomes "BEGIN:VCARD", so strBegin matches only if it is upper case and
        // holds no blanks itself.
        for (size_t i = nPos; i < nEnd; ++i)
            if (strData[i] != ' ' && strData[i] != '\t' && strData[i] != '\r')
                strLine += (strData[i] >= 'a' && strData[i] <= 'z') ? static_cast<char>(strData[i] - 'a' + 'A')
                                                                   : strData[i];
        if (strLine == strBegin)
            lines.push_back(nLine);
        nPos = nEnd + 1;
    }
    return lines;
}
