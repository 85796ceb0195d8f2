// The CSV reader over input that arrives in blocks of every size, down to
// one byte: the rows, their lines and every complaint must be those of the
// whole text, wherever a block boundary falls (inside a CR LF, a UTF-8
// character, a quoted cell, the byte order mark or the header line).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/CsvDialect.h"
#include "recordfiles/Input.h"
#include "recordfiles/Error.h"
#include "ScratchDir.h"
#include "text/Utf8.h"

namespace {

// "line:cell|cell|..." per row ("~" for an unquoted empty cell), or the
// error with "@" for the file's path.
using Outcome = std::vector<std::string>;

struct CBlockCase {
    const char* pszName;
    std::string strText;
    char chDelimiter;   // 0: from the header line
    Outcome expected;
};

class CCollect {
public:
    explicit CCollect(const std::string& strPath) : m_strPath(strPath) {}

    void OnRow(const CCsvRow& row)
    {
        std::string strRow = std::to_string(row.nLine) + ":";
        for (size_t i = 0; i < row.cells.size(); ++i)
            strRow += (i > 0 ? "|" : "") + (row.cells[i].bEmpty ? std::string("~") : row.cells[i].strText);
        m_outcome.push_back(strRow);
    }

    template <class Read> Outcome Run(Read read)
    {
        m_outcome.clear();
        try {
            read([this](const CCsvRow& row) { OnRow(row); });
        } catch (const CKtranError& error) {
            std::string strMessage = error.what();
            if (strMessage.compare(0, m_strPath.size(), m_strPath) == 0)
                strMessage.replace(0, m_strPath.size(), "@");
            m_outcome.push_back("! " + strMessage);
        }
        return m_outcome;
    }

private:
    std::string m_strPath;
    Outcome m_outcome;
};

const std::string g_strHugeCell(200000, 'x');

const std::vector<CBlockCase> g_aCases = {
    {"CR LF lines and a blank one", "a,b\r\n1,2\r\n\r\n3,4\r\n", 0, {"1:a|b", "2:1|2", "4:3|4"}},
    {"lone CRs and no final line end", "a,b\r1,2\r\r3,4", 0, {"1:a|b", "2:1|2", "4:3|4"}},
    {"a CR at the very end", "a,b\n1,2\r", 0, {"1:a|b", "2:1|2"}},
    {"LF CR is two line ends", "a,b\n\r1,2\n", 0, {"1:a|b", "3:1|2"}},
    {"multi-byte characters", "a,b\n\xC3\xA9,\xE2\x82\xAC\xF0\x9F\x98\x80\n", 0,
     {"1:a|b", "2:\xC3\xA9|\xE2\x82\xAC\xF0\x9F\x98\x80"}},
    {"a character cut short", "a,b\r\n\r\n1,x\xE2\x82\n", 0,
     {"1:a|b", "! @:3:2: expected UTF-8 text, got the byte 0xE2"}},
    {"an overlong form late in a long cell", "a\n" + std::string(17, 'y') + "\xC0\xAF\n", 0,
     {"1:a", "! @:2:1: expected UTF-8 text, got the byte 0xC0"}},
    {"a NUL byte wins over bad UTF-8 before it", std::string("a,b\n1,\xFFx\0y\n", 11), 0,
     {"1:a|b", "! @:2:2: expected UTF-8 text without NUL bytes, got the byte 0x00"}},
    {"a quoted cell over lines", "a,b\n\"x\r\ny\n\rz\",\"\"\"q\"\n3,\n", 0,
     {"1:a|b", "2:x\r\ny\n\rz|\"q", "6:3|~"}},
    {"empty cells", "a,b,c\n,\"\",\n", 0, {"1:a|b|c", "2:~||~"}},
    {"byte order mark and semicolons", "\xEF\xBB\xBF" "a;b;c,d\n1;2;3\n", 0, {"1:a|b|c,d", "2:1|2|3"}},
    {"byte order mark and the delimiter given", "\xEF\xBB\xBF" "a;b\n", ';', {"1:a|b"}},
    {"only a byte order mark", "\xEF\xBB\xBF", 0, {}},
    {"the start of a byte order mark only", "\xEF\xBB" "a\n", 0,
     {"! @:1:1: expected UTF-8 text, got the byte 0xEF"}},
    {"a quoted delimiter in the header", "\"a;b;c\",d\tx,e\n1,2,3\n", 0, {"1:a;b;c|d\tx|e", "2:1|2|3"}},
    {"tabs after a quoted header line end", "\"a,\nb\"\tc\td\n1\t2\t3\n", 0, {"1:a,\nb|c|d", "3:1|2|3"}},
    {"the delimiter given", "a;b,c\n1;2,3\n", ',', {"1:a;b|c", "2:1;2|3"}},
    {"a header that never ends", "\"a;b\n1;2\n", 0,
     {"! @:1:1: a quoted cell is not closed before the end of the file"}},
    {"blank lines at the end dropped", "a,b\n1,2\n \t\r\n\n  \n\t", 0, {"1:a|b", "2:1|2"}},
    {"blank lines before text kept", "a\n1\n\n \n\t\n2\n  \n", 0, {"1:a", "2:1", "4: ", "5:\t", "6:2"}},
    {"blanks after a last lone CR kept", "a\r1\r \r", 0, {"1:a", "2:1", "3: "}},
    {"blanks only", " \n\n \n", 0, {"1: "}},
    {"a stray quote", "a,b\n\n1,x\"y\n", 0, {"1:a|b", "! @:3:2: stray quote (quote the whole cell and double every quote inside it)"}},
    {"an unclosed quote at the end", "a,b\n1,\"x\n\n", 0,
     {"1:a|b", "! @:2:2: a quoted cell is not closed before the end of the file"}},
    {"empty", "", 0, {}},
    {"a huge cell", "a,b\n\"" + g_strHugeCell + "\r\n\",z\n", 0, {"1:a|b", "2:" + g_strHugeCell + "\r\n|z"}},
};

// Every size up to past the short texts' length, then a few that cut a
// huge cell into few pieces.
std::vector<size_t> BlockSizes(size_t nTextLength)
{
    std::vector<size_t> sizes;
    for (size_t n = 1; n <= 48; ++n)
        sizes.push_back(n);
    for (size_t n : {size_t{4093}, size_t{65536}, nTextLength + 1})
        sizes.push_back(n);
    return sizes;
}

TEST(CsvBlocks, EveryBlockSizeReadsAsTheWholeText)
{
    CScratchDir dir;
    for (const CBlockCase& test : g_aCases) {
        SCOPED_TRACE(test.pszName);
        const std::string strPath = dir.Write("f.csv", test.strText);
        CCollect collect(strPath);
        // The whole text as the tool read it before it read in blocks.
        EXPECT_EQ(collect.Run([&](const CsvRowHandler& onRow) {
                      std::string strData = ReadInput(strPath);
                      DropTrailingBlankLines(strData);
                      ReadCsv(strPath, strData, onRow,
                              test.chDelimiter != 0 ? test.chDelimiter : DetectDelimiter(strData));
                  }),
                  test.expected);
        for (size_t nBlock : BlockSizes(test.strText.size())) {
            if (test.strText.size() > 4096 && nBlock < 4)
                continue;
            SCOPED_TRACE("block of " + std::to_string(nBlock));
            EXPECT_EQ(collect.Run([&](const CsvRowHandler& onRow) {
                          ReadCsvInput(strPath, onRow, test.chDelimiter, nBlock);
                      }),
                      test.expected);
        }
    }
}

// Lines without a quote are cut by the reader itself when they arrive whole,
// and by the parser when a block boundary splits them (always, with blocks
// of one byte): random texts of delimiters, blanks, line ends, non-ASCII
// and NUL bytes, with now and then a quote, must read alike both ways.
TEST(CsvBlocks, PlainLinesReadAsTheParserReadsThem)
{
    static const std::string aPieces[] = {"a", "bc", ",", ",", ";", " ", "\t", "\n", "\r\n", "\r",
                                          "\xC3\xA9", "\xFF", std::string("\0", 1), "\"q\"", "\""};
    const size_t nPieces = sizeof aPieces / sizeof aPieces[0];
    CScratchDir dir;
    std::uint32_t nState = 12345;
    auto next = [&nState](std::uint32_t nBound) {
        nState = nState * 1103515245u + 12345u;
        return (nState >> 8) % nBound;
    };
    for (int nText = 0; nText < 400; ++nText) {
        std::string strText = "h1,h2,h3\n";
        const std::uint32_t nLength = 1 + next(40);
        // Quotes in one text in four only, so that most texts get far.
        const size_t nChoices = nText % 4 == 0 ? nPieces : nPieces - 2;
        for (std::uint32_t i = 0; i < nLength; ++i)
            strText += aPieces[next(static_cast<std::uint32_t>(nChoices))];
        SCOPED_TRACE("text " + std::to_string(nText));
        const std::string strPath = dir.Write("f.csv", strText);
        CCollect collect(strPath);
        const Outcome byParser = collect.Run([&](const CsvRowHandler& onRow) { ReadCsvInput(strPath, onRow, ',', 1); });
        EXPECT_EQ(collect.Run([&](const CsvRowHandler& onRow) { ReadCsvInput(strPath, onRow, ','); }), byParser);
        EXPECT_EQ(collect.Run([&](const CsvRowHandler& onRow) { ReadCsvInput(strPath, onRow, ',', 7); }), byParser);
    }
}

TEST(CsvBlocks, UnreadableInputIsNamed)
{
    CScratchDir dir;
    const std::string strMissing = dir.Path() + "/missing.csv";
    CCollect collect(strMissing);
    EXPECT_EQ(collect.Run([&](const CsvRowHandler& onRow) { ReadCsvInput(strMissing, onRow); }),
              Outcome{"! cannot open '" + strMissing + "': No such file or directory"});
    CCollect collectDir(dir.Path());
    EXPECT_EQ(collectDir.Run([&](const CsvRowHandler& onRow) { ReadCsvInput(dir.Path(), onRow); }),
              Outcome{"! cannot read '" + dir.Path() + "': Is a directory"});
}

// The word-at-a-time scans must find the first bad byte wherever it sits
// among the eight-byte words, and must not miss one in the tail.
TEST(Utf8, BadBytesAtEveryOffsetAreFound)
{
    for (size_t nAt = 0; nAt < 20; ++nAt) {
        SCOPED_TRACE("offset " + std::to_string(nAt));
        for (const std::string& strBad : {std::string("\x80"), std::string("\xE2\x82"), std::string("\xED\xA0\x80")}) {
            std::string strText = std::string(nAt, 'a') + strBad + "bcdefghij";
            EXPECT_EQ(FindInvalidUtf8(strText), nAt);
            EXPECT_FALSE(IsAsciiWithoutNul(strText.data(), strText.size()));
        }
        const std::string strGood = std::string(nAt, 'a') + "\xC3\xA9\xF4\x8F\xBF\xBF" + std::string(nAt, 'z');
        EXPECT_EQ(FindInvalidUtf8(strGood), std::string::npos);
        std::string strNul = std::string(nAt, 'a') + '\0' + "bcdefghij";
        EXPECT_EQ(FindInvalidUtf8(strNul), std::string::npos);
        EXPECT_FALSE(IsAsciiWithoutNul(strNul.data(), strNul.size()));
        for (const std::string& strLast : {std::string(nAt, 'a') + '\0', std::string(nAt, 'a') + "\xC3"}) {
            EXPECT_FALSE(IsAsciiWithoutNul(strLast.data(), strLast.size()));
            EXPECT_EQ(FindInvalidUtf8(strLast), strLast.back() == '\0' ? std::string::npos : nAt);
        }
        const std::string strAscii = std::string(nAt, '\x7F') + "\x01";
        EXPECT_TRUE(IsAsciiWithoutNul(strAscii.data(), strAscii.size()));
    }
}

} // namespace
