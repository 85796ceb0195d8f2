#include "CsvReader.h"

#include <cstdio>
#include <cstring>

#include <csv.h>

#include "KtranError.h"
#include "Utf8.h"

namespace {

// libcsv trims blanks around unquoted cells by default; values here are
// taken as written.
int NoSpace(unsigned char) { return 0; }

bool IsBlankLine(const char* pch, size_t nLength)
{
    return nLength == 0 || (nLength == 1 && pch[0] == '\n') ||
           (nLength == 2 && pch[0] == '\r' && pch[1] == '\n');
}

// One pass of libcsv over a file. The parser is fed one line at a time so
// that every row knows its line; its callbacks only collect (they run inside
// C code, which must not be unwound by an exception), and the finished rows
// are handed on between two lines.
class CCsvPass {
public:
    CCsvPass(const std::string& strPath, const CsvRowHandler& onRow, char chDelimiter)
        : m_strPath(strPath), m_onRow(onRow)
    {
        if (csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL | CSV_EMPTY_IS_NULL) != 0)
            throw CKtranError("out of memory");
        csv_set_space_func(&m_parser, &NoSpace);
        csv_set_delim(&m_parser, static_cast<unsigned char>(chDelimiter));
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
            const size_t nEnd = strData.find('\n', nPos);
            const size_t nLength = (nEnd == std::string::npos ? strData.size() : nEnd + 1) - nPos;
            FeedLine(strData.data() + nPos, nLength);
            nPos += nLength;
        }
        if (csv_fini(&m_parser, &OnCell, &OnRowEnd, this) != 0)
            throw CKtranError(Where(m_strPath, m_nRowLine, static_cast<long>(m_current.cells.size()) + 1) +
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
        if (csv_parse(&m_parser, pch, nLength, &OnCell, &OnRowEnd, this) != nLength) {
            if (csv_error(&m_parser) != CSV_EPARSE)
                throw CKtranError("out of memory");
            throw CKtranError(Where(m_strPath, m_nLine, static_cast<long>(m_current.cells.size()) + 1) +
                              "stray quote (quote the whole cell and double every quote inside it)");
        }
        HandOn();
    }

    void HandOn()
    {
        for (const CCsvRow& row : m_ready)
            m_onRow(row);
        m_ready.clear();
    }

    static void OnCell(void* pData, size_t nLength, void* pSelf)
    {
        CCsvPass& self = *static_cast<CCsvPass*>(pSelf);
        CCsvCell cell;
        cell.bEmpty = pData == nullptr;
        if (pData != nullptr)
            cell.strText.assign(static_cast<const char*>(pData), nLength);
        self.m_current.cells.push_back(std::move(cell));
    }

    static void OnRowEnd(int, void* pSelf)
    {
        CCsvPass& self = *static_cast<CCsvPass*>(pSelf);
        self.m_current.nLine = self.m_nRowLine;
        const size_t nWidth = self.m_current.cells.size();
        self.m_ready.push_back(std::move(self.m_current));
        self.m_current = CCsvRow();
        // Rows are as wide as the header, so the next one needs as many cells.
        self.m_current.cells.reserve(nWidth);
        self.m_bInRow = false;
    }

    csv_parser m_parser;
    std::string m_strPath;
    const CsvRowHandler& m_onRow;
    long m_nLine = 0;       // the line being fed
    long m_nRowLine = 0;    // the line the current row started on
    bool m_bInRow = false;
    CCsvRow m_current;
    std::vector<CCsvRow> m_ready;
};

void CheckUtf8(const std::string& strPath, const CCsvRow& row)
{
    for (size_t i = 0; i < row.cells.size(); ++i) {
        const size_t nBad = FindInvalidUtf8(row.cells[i].strText);
        if (nBad == std::string::npos)
            continue;
        char szByte[8];
        std::snprintf(szByte, sizeof szByte, "0x%02X", static_cast<unsigned char>(row.cells[i].strText[nBad]));
        throw CKtranError(Where(strPath, row.nLine, static_cast<long>(i) + 1) +
                          "expected UTF-8 text, got the byte " + szByte);
    }
}

} // namespace

void ReadCsv(const std::string& strPath, const std::string& strData, const CsvRowHandler& onRow, char chDelimiter)
{
    const CsvRowHandler checked = [&](const CCsvRow& row) {
        CheckUtf8(strPath, row);
        onRow(row);
    };
    CCsvPass(strPath, checked, chDelimiter).Run(strData);
}
