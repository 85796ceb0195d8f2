/*
 * Picks a delimiter by counting candidates up to the first unquoted line end, and cuts blank lines
 * off the end in place.
 */
#include "CsvDialect.h"

char DetectDelimiter(const std::string& strData)
{
    size_t nComma = 0;
    size_t nSemicolon = 0;
    size_t nTab = 0;
    bool bQuoted = false;
    for (char ch : strData) {
        // A doubled quote inside a quoted cell flips the flag twice, so the cell stays quoted.
        if (ch == '"')
            bQuoted = !bQuoted;
        else if (bQuoted)
            continue;
        else if (ch == '\n' || ch == '\r')
            break;
        else if (ch == ',')
            ++nComma;
        else if (ch == ';')
            ++nSemicolon;
        else if (ch == '\t')
            ++nTab;
    }
    if (nSemicolon > nComma && nSemicolon >= nTab)
        return ';';
    if (nTab > nComma && nTab > nSemicolon)
        return '\t';
    return ',';
}

void DropTrailingBlankLines(std::string& strData)
{
    size_t nEnd = strData.size();
    // Walk back over blanks, tabs and line ends; keep the last line's end.
    while (nEnd > 0) {
        const char ch = strData[nEnd - 1];
        if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n')
            break;
        --nEnd;
    }
    // Searching forward from nEnd keeps the last line's own trailing blanks: "a \n\n" gives nEnd 1
    // and becomes "a \n".
    const size_t nLineEnd = strData.find('\n', nEnd);
    if (nLineEnd != std::string::npos)
        strData.resize(nLineEnd + 1);
}
