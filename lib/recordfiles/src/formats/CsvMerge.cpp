/*
 * Folds duplicate CSV rows into the row they repeat and reads the column names from a file's head.
 * Both paths go through SplitCsvRow, which keeps each cell twice: its raw spelling, so that
 * untouched cells are written back byte for byte, and its unquoted text, which decides emptiness
 * and equality. Quoting is added again only for cells that a merge fills.
 */
#include "formats/CsvMerge.h"

namespace {

bool IsLineEnd(char ch) { return ch == '\r' || ch == '\n'; }

// Unquotes only a cell wrapped in quotes at both ends; anything else, a lone quote included, is
// its own text. A doubled quote gives one: "a""b" reads as a"b.
std::string TextOf(const std::string& strRaw)
{
    if (strRaw.size() < 2 || strRaw.front() != '"' || strRaw.back() != '"')
        return strRaw;
    std::string strText;
    for (size_t i = 1; i + 1 < strRaw.size(); ++i) {
        strText += strRaw[i];
        if (strRaw[i] == '"' && strRaw[i + 1] == '"')
            ++i;
    }
    return strText;
}

// The text as a cell: quoted when it holds the delimiter, a quote or a
// line end, every quote doubled.
std::string CellFor(const std::string& strText, char chDelimiter)
{
    if (strText.find_first_of(std::string("\"\r\n") + chDelimiter) == std::string::npos)
        return strText;
    std::string strRaw = "\"";
    for (char ch : strText)
        strRaw += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return strRaw + "\"";
}

} // namespace

std::vector<CCsvRawCell> SplitCsvRow(const std::string& strText, char chDelimiter, std::string& strLineEnd)
{
    std::vector<CCsvRawCell> cells(1);
    bool bQuoted = false;
    size_t i = 0;
    for (; i < strText.size(); ++i) {
        const char ch = strText[i];
        if (bQuoted) {
            // A doubled quote closes and at once reopens the quoted state, so delimiters and line
            // ends after it still belong to the cell.
            bQuoted = ch != '"';
        } else if (ch == '"') {
            bQuoted = true;
        } else if (ch == chDelimiter) {
            cells.emplace_back();
            continue;
        } else if (IsLineEnd(ch)) {
            break;
        }
        cells.back().strRaw += ch;
    }
    // Empty when the row ends without a line end; otherwise everything from the first unquoted
    // line end on.
    strLineEnd = strText.substr(i);
    for (CCsvRawCell& cell : cells)
        cell.strText = TextOf(cell.strRaw);
    return cells;
}

std::vector<std::string> CsvHeaderCells(const std::string& strHead, char chDelimiter)
{
    size_t nStart = 0;
    // A "sep=" line counts only with exactly one character after the sign; otherwise it is read as
    // the header itself.
    if (strHead.size() >= 5 && (strHead.compare(0, 4, "sep=") == 0 || strHead.compare(0, 4, "SEP=") == 0) &&
        !IsLineEnd(strHead[4]) && (strHead.size() == 5 || IsLineEnd(strHead[5])))
        nStart = 5;
    while (nStart < strHead.size() && IsLineEnd(strHead[nStart]))
        ++nStart;
    std::string strLineEnd;
    std::vector<std::string> names;
    for (const CCsvRawCell& cell : SplitCsvRow(strHead.substr(nStart), chDelimiter, strLineEnd))
        names.push_back(cell.strText);
    return names;
}

std::string MergeCsvRows(const std::string& strRow, const std::vector<const std::string*>& members, char chDelimiter,
                         const std::vector<bool>& abFillable, std::vector<std::vector<CCsvDroppedCell>>& dropped)
{
    std::string strLineEnd;
    std::vector<CCsvRawCell> cells = SplitCsvRow(strRow, chDelimiter, strLineEnd);
    std::vector<std::vector<CCsvRawCell>> memberCells;
    for (const std::string* pMember : members) {
        std::string strIgnored;
        memberCells.push_back(SplitCsvRow(*pMember, chDelimiter, strIgnored));
    }
    bool bChanged = false;
    for (size_t nColumn = 0; nColumn < cells.size(); ++nColumn) {
        if (nColumn >= abFillable.size() || !abFillable[nColumn] || !cells[nColumn].strText.empty())
            continue;
        for (const std::vector<CCsvRawCell>& other : memberCells) {
            if (nColumn < other.size() && !other[nColumn].strText.empty()) {
                // The text must change along with the raw form, since the pass below compares
                // against it: merging "Ann;;5" and "Bob;x;6" into "Ann;;" gives "Ann;x;5" and
                // reports only Bob and 6, both from the second member.
                cells[nColumn].strText = other[nColumn].strText;
                cells[nColumn].strRaw = CellFor(other[nColumn].strText, chDelimiter);
                bChanged = true;
                break;
            }
        }
    }
    dropped.assign(members.size(), {});
    for (size_t nMember = 0; nMember < memberCells.size(); ++nMember)
        for (size_t nColumn = 0; nColumn < memberCells[nMember].size(); ++nColumn) {
            const std::string& strText = memberCells[nMember][nColumn].strText;
            if (nColumn < abFillable.size() && abFillable[nColumn] && !strText.empty() &&
                (nColumn >= cells.size() || strText != cells[nColumn].strText))
                dropped[nMember].push_back({nColumn, strText});
        }
    if (!bChanged)
        return strRow;
    std::string strOut;
    for (size_t i = 0; i < cells.size(); ++i)
        strOut += (i == 0 ? "" : std::string(1, chDelimiter)) + cells[i].strRaw;
    return strOut + strLineEnd;
}
