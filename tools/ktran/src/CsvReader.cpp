#include "CsvReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include <csv.h>

#include "KtranError.h"
#include "Utf8.h"

namespace {

// libcsv trims blanks around unquoted cells by default; values here are
// taken as written.
int NoSpace(unsigned char) { return 0; }

bool IsBlankLine(const char* pch, size_t nLength)
{
    return nLength == 0 || (nLength == 1 && (pch[0] == '\n' || pch[0] == '\r')) ||
           (nLength == 2 && pch[0] == '\r' && pch[1] == '\n');
}

// The length of the line at pch: up to and including its end, which is LF,
// CR LF or a lone CR, the three endings that libcsv ends a row at.
size_t LineLength(const char* pch, size_t nLeft)
{
    for (size_t i = 0; i < nLeft; ++i) {
        if (pch[i] == '\n')
            return i + 1;
        if (pch[i] == '\r')
            return i + 1 < nLeft && pch[i + 1] == '\n' ? i + 2 : i + 1;
    }
    return nLeft;
}

// libcsv grows its cell buffer by the block size each time a cell outgrows
// it; 128 bytes, its default, would make a megabyte cell take thousands of
// reallocations.
constexpr size_t g_nBlockSize = 65536;

// One pass of libcsv over a file. The parser is fed one line at a time so
// that every row knows its line; a line ends a row at most once, at its last
// byte, so there is at most one finished row after each feed. The callbacks
// only collect (they run inside C code, which must not be unwound by an
// exception), and the finished row is handed on between two lines. The row
// is reused from one line to the next, so that its cells keep their buffers.
class CCsvPass {
public:
    CCsvPass(const std::string& strPath, const CsvRowHandler& onRow, char chDelimiter)
        : m_strPath(strPath), m_onRow(onRow)
    {
        if (csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL | CSV_EMPTY_IS_NULL) != 0)
            throw CKtranError("out of memory");
        csv_set_space_func(&m_parser, &NoSpace);
        csv_set_delim(&m_parser, static_cast<unsigned char>(chDelimiter));
        csv_set_blk_size(&m_parser, g_nBlockSize);
    }
    ~CCsvPass() { csv_free(&m_parser); }
    CCsvPass(const CCsvPass&) = delete;
    CCsvPass& operator=(const CCsvPass&) = delete;

    void Run(const std::string& strData)
    {
        size_t nPos = 0;
        if (strData.compare(0, 3, "\xEF\xBB\xBF") == 0)
            nPos = 3;
        while (nPos < strData.size()) {
            const size_t nLength = LineLength(strData.data() + nPos, strData.size() - nPos);
            FeedLine(strData.data() + nPos, nLength);
            nPos += nLength;
        }
        const int nFini = csv_fini(&m_parser, &OnCell, &OnRowEnd, this);
        CheckMemory();
        if (nFini != 0)
            throw CKtranError(Where(m_strPath, m_nRowLine, static_cast<long>(m_nCells) + 1) +
                              "a quoted cell is not closed before the end of the file");
        HandOn();
    }

private:
    void FeedLine(const char* pch, size_t nLength)
    {
        ++m_nLine;
        if (!m_bInRow && !IsBlankLine(pch, nLength)) {
            m_bInRow = true;
            m_nRowLine = m_nLine;
        }
        // A long line goes in pieces as large as the block, and the block
        // grows with the cell, so that a huge cell takes few reallocations.
        for (size_t nDone = 0; nDone < nLength;) {
            const size_t nPiece = std::min(nLength - nDone, m_parser.blk_size);
            Parse(pch + nDone, nPiece);
            nDone += nPiece;
            if (m_parser.entry_size > m_parser.blk_size)
                csv_set_blk_size(&m_parser, m_parser.entry_size);
        }
        HandOn();
    }

    void Parse(const char* pch, size_t nLength)
    {
        const size_t nParsed = csv_parse(&m_parser, pch, nLength, &OnCell, &OnRowEnd, this);
        CheckMemory();
        if (nParsed != nLength) {
            if (csv_error(&m_parser) != CSV_EPARSE)
                throw CKtranError("out of memory");
            throw CKtranError(Where(m_strPath, m_nLine, static_cast<long>(m_nCells) + 1) +
                              "stray quote (quote the whole cell and double every quote inside it)");
        }
    }

    void CheckMemory() const
    {
        if (m_bOutOfMemory)
            throw CKtranError("out of memory");
    }

    void HandOn()
    {
        if (!m_bRowReady)
            return;
        m_bRowReady = false;
        m_nCells = 0;
        m_onRow(m_row);
    }

    static void OnCell(void* pData, size_t nLength, void* pSelf)
    {
        CCsvPass& self = *static_cast<CCsvPass*>(pSelf);
        try {
            if (self.m_nCells == self.m_row.cells.size())
                self.m_row.cells.emplace_back();
            CCsvCell& cell = self.m_row.cells[self.m_nCells++];
            cell.bEmpty = pData == nullptr;
            if (pData != nullptr)
                cell.strText.assign(static_cast<const char*>(pData), nLength);
            else
                cell.strText.clear();
        } catch (const std::bad_alloc&) {
            self.m_bOutOfMemory = true;
        }
    }

    static void OnRowEnd(int, void* pSelf)
    {
        CCsvPass& self = *static_cast<CCsvPass*>(pSelf);
        self.m_row.nLine = self.m_nRowLine;
        // Only shrinks: the cells past the end belong to a wider row before.
        self.m_row.cells.resize(self.m_nCells);
        self.m_bRowReady = true;
        self.m_bInRow = false;
    }

    csv_parser m_parser;
    std::string m_strPath;
    const CsvRowHandler& m_onRow;
    long m_nLine = 0;       // the line being fed
    long m_nRowLine = 0;    // the line the current row started on
    bool m_bInRow = false;
    bool m_bRowReady = false;
    bool m_bOutOfMemory = false;
    CCsvRow m_row;
    size_t m_nCells = 0;    // cells of m_row filled so far
};

// Cells reach the database as C strings, which would end at a NUL byte.
void CheckText(const std::string& strPath, const CCsvRow& row)
{
    for (size_t i = 0; i < row.cells.size(); ++i) {
        const std::string& strText = row.cells[i].strText;
        size_t nBad = strText.find('\0');
        if (nBad == std::string::npos)
            nBad = FindInvalidUtf8(strText);
        if (nBad == std::string::npos)
            continue;
        char szByte[8];
        std::snprintf(szByte, sizeof szByte, "0x%02X", static_cast<unsigned char>(strText[nBad]));
        throw CKtranError(Where(strPath, row.nLine, static_cast<long>(i) + 1) +
                          (strText[nBad] == '\0' ? "expected UTF-8 text without NUL bytes, got the byte "
                                                  : "expected UTF-8 text, got the byte ") +
                          szByte);
    }
}

} // namespace

void ReadCsv(const std::string& strPath, const std::string& strData, const CsvRowHandler& onRow, char chDelimiter)
{
    const CsvRowHandler checked = [&](const CCsvRow& row) {
        CheckText(strPath, row);
        onRow(row);
    };
    CCsvPass(strPath, checked, chDelimiter).Run(strData);
}
