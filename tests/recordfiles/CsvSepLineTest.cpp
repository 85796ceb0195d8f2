// The "sep=X" first line that spreadsheets write to name their delimiter:
// it sets the delimiter unless one is given, it is no row but still the
// file's first line, and it is recognised wherever a block boundary falls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recordfiles/Error.h"
#include "recordfiles/Input.h"
#include "ScratchDir.h"

namespace {

std::vector<std::string> Rows(const std::string& strPath, const std::function<void(const CsvRowHandler&)>& read)
{
    std::vector<std::string> rows;
    try {
        read([&](const CCsvRow& row) {
            std::string strRow = std::to_string(row.nLine) + ":";
            for (size_t i = 0; i < row.cells.size(); ++i)
                strRow += (i > 0 ? "|" : "") + (row.cells[i].bEmpty ? std::string("~") : row.cells[i].strText);
            rows.push_back(strRow);
        });
    } catch (const CKtranError& error) {
        std::string strMessage = error.what();
        // The scratch path is not known to the table of cases, so it is cut from the front of the
        // message; a message that does not begin with it is kept whole.
        if (strMessage.compare(0, strPath.size(), strPath) == 0)
            strMessage.replace(0, strPath.size(), "@");
        rows.push_back("! " + strMessage);
    }
    return rows;
}

TEST(CsvSepLine, NamesTheDelimiterAndIsNoRow)
{
    struct CCase {
        const char* pszName;
        std::string strText;
        char chDelimiter;   // 0: from the file
        std::vector<std::string> expected;
    };
    const CCase cases[] = {
        {"semicolons, CR LF lines", "sep=;\r\na;b\r\n1;2,5\r\n", 0, {"2:a|b", "3:1|2,5"}},
        // The header alone would choose the semicolon.
        {"over the header's count", "Sep=,\na;b;c,d\n1;2;3,4\n", 0, {"2:a;b;c|d", "3:1;2;3|4"}},
        {"a delimiter no header would choose", "\xEF\xBB\xBF" "sep=|\na|b c\n", 0, {"2:a|b c"}},
        {"lone CRs", "sep=;\ra;b\r1;2\r", 0, {"2:a|b", "3:1|2"}},
        {"a blank line after it", "sep=;\n\na;b\n", 0, {"3:a|b"}},
        {"the delimiter given wins, the line is still no row", "sep=;\na;b,c\n", ',', {"2:a;b|c"}},
        {"nothing after it", "sep=;", 0, {}},
        {"a line that only starts so", "sep=;x\na\n", 0, {"1:sep=|x", "2:a"}},
        {"no delimiter named", "sep=\na\n", 0, {"1:sep=", "2:a"}},
        {"not the first line", "a;b\nsep=,\n", 0, {"1:a|b", "2:sep=,"}},
        {"a quoted cell after it", "sep=;\n\"a;\nb\";c\n", 0, {"2:a;\nb|c"}},
        {"a stray quote after it", "sep=,\na,b\n1,x\"y\n", 0,
         {"2:a|b", "! @:3:2: stray quote (quote the whole cell and double every quote inside it)"}},
    };
    CScratchDir dir;
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        const std::string strPath = dir.Write("f.csv", test.strText);
        // Here the parser gets the whole text in memory, and the delimiter 0 is passed on as it
        // is, so it must find the naming line by itself.
        EXPECT_EQ(Rows(strPath, [&](const CsvRowHandler& onRow) {
                      ReadCsv(strPath, test.strText, onRow, test.chDelimiter);
                  }),
                  test.expected);
        // From one byte up to one more than the text holds: "sep=;" is read with blocks of 1 to 6
        // bytes, the last with room to spare.
        for (size_t nBlock = 1; nBlock <= test.strText.size() + 1; ++nBlock) {
            SCOPED_TRACE("blocks of " + std::to_string(nBlock));
            EXPECT_EQ(Rows(strPath, [&](const CsvRowHandler& onRow) {
                          ReadCsvInput(strPath, onRow, test.chDelimiter, nBlock);
                      }),
                      test.expected);
        }
    }
}

} // namespace
