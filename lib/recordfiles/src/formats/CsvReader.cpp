#include "recordfiles/Input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <csv.h>

#include "formats/CsvDialect.h"
#include "formats/TextDecoding.h"
#include "formats/TextKeeper.h"
#include "recordfiles/Error.h"
#include "text/Utf8.h"

namespace {

// libcsv trims blanks around unquoted cells by default; values here are
// taken as written.
int NoSpace(unsigned char) { return 0; }

// Where the lines of one piece of text end, found with memchr. The next LF
// and the next CR are each remembered until passed, so that a file with
// only one kind of line end is still scanned once for the other kind.
class CLineEnds {
public:
    CLineEnds(const char* pch, size_t nLength)
        : m_pch(pch), m_nLength(nLength), m_nLf(Find('\n', 0)), m_nCr(Find('\r', 0))
    {
    }

    // The offset of the first LF or CR at or after nPos, or the length.
    size_t Next(size_t nPos)
    {
        if (m_nLf < nPos)
            m_nLf = Find('\n', nPos);
        if (m_nCr < nPos)
            m_nCr = Find('\r', nPos);
        return std::min(m_nLf, m_nCr);
    }

private:
    size_t Find(char ch, size_t nPos) const
    {
        const void* pFound = nPos < m_nLength ? std::memchr(m_pch + nPos, ch, m_nLength - nPos) : nullptr;
        return pFound == nullptr ? m_nLength : static_cast<size_t>(static_cast<const char*>(pFound) - m_pch);
    }

    const char* m_pch;
    size_t m_nLength;
    size_t m_nLf;   // the next LF found, or the length
    size_t m_nCr;   // the next CR found, or the length
};

// Cells reach the database as C strings, which would end at a NUL byte.
void CheckText(const std::string& strPath, const CCsvRow& row)
{
    for (size_t i = 0; i < row.cells.size(); ++i) {
        const std::string& strText = row.cells[i].strText;
        if (IsAsciiWithoutNul(strText.data(), strText.size()))
            continue;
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

// libcsv grows its cell buffer by the block size each time a cell outgrows
// it; 128 bytes, its default, would make a megabyte cell take thousands of
// reallocations.
constexpr size_t g_nBlockSize = 65536;

constexpr char g_szByteOrderMark[] = "\xEF\xBB\xBF";
constexpr size_t g_nByteOrderMark = sizeof g_szByteOrderMark - 1;

// One pass of libcsv over a file, which arrives in pieces of any size. The
// parser is fed one line at a time so that every row knows its line; a line
// ends a row at most once, at its last byte, so there is at most one
// finished row after each line. A line may span pieces; a CR at the end of
// a piece ends its line only once the next piece shows it is no CR LF. The
// callbacks only collect (they run inside C code, which must not be unwound
// by an exception), and the finished row is handed on between two lines.
// The row is reused from one line to the next, so that its cells keep their
// buffers. A row is checked for NUL bytes and UTF-8 only when its bytes are
// not all plain ASCII. The text is held back only until its start is known:
// the byte order mark, whether the first line is a "sep=" line and, with no
// delimiter given or found there, the header line that decides it. Each row
// knows where its bytes are in the text given (CCsvRow::nBegin, nEnd).
class CCsvPass {
public:
    CCsvPass(const std::string& strPath, const CsvRowHandler& onRow, char chDelimiter)
        : m_strPath(strPath), m_onRow(onRow), m_bDetect(chDelimiter == 0), m_chDelimiter(chDelimiter)
    {
        if (csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL | CSV_EMPTY_IS_NULL) != 0)
            throw CKtranError("out of memory");
        csv_set_space_func(&m_parser, &NoSpace);
        if (!m_bDetect)
            csv_set_delim(&m_parser, static_cast<unsigned char>(chDelimiter));
        csv_set_blk_size(&m_parser, g_nBlockSize);
    }
    ~CCsvPass() { csv_free(&m_parser); }
    CCsvPass(const CCsvPass&) = delete;
    CCsvPass& operator=(const CCsvPass&) = delete;

    void Add(const char* pch, size_t nLength)
    {
        const size_t nBase = m_nAdded;
        m_nAdded += nLength;
        if (m_bStarted) {
            AddLines(pch, nLength, nBase);
            return;
        }
        m_strStart.append(pch, nLength);
        TryStart(false);
    }

    // The delimiter the rows were read with, once the header is read.
    char Delimiter() const { return m_chDelimiter; }

    void Finish()
    {
        if (!m_bStarted)
            TryStart(true);
        if (m_bLineOpen)
            EndLine();
        m_bCrPending = false;
        const int nFini = csv_fini(&m_parser, &OnCell, &OnRowEnd, this);
        CheckMemory();
        if (nFini != 0)
            throw CKtranError(Where(m_strPath, m_nRowLine, static_cast<long>(m_nCells) + 1) +
                              "a quoted cell is not closed before the end of the file");
        HandOn();
    }

private:
    // Starts once the text held back shows its start (bEnd: there is no
    // more text).
    void TryStart(bool bEnd)
    {
        const std::string& strStart = m_strStart;
        if (!bEnd && strStart.size() < g_nByteOrderMark &&
            std::memcmp(strStart.data(), g_szByteOrderMark, strStart.size()) == 0)
            return;
        if (!m_bSepKnown) {
            const size_t nMark =
                strStart.compare(0, g_nByteOrderMark, g_szByteOrderMark) == 0 ? g_nByteOrderMark : 0;
            size_t nSepLine = 0;
            if (!FindSepLine(strStart.data() + nMark, strStart.size() - nMark, bEnd, nSepLine))
                return;
            m_bSepKnown = true;
            m_nBody = nMark + nSepLine;
            m_chSep = nSepLine > 0 ? strStart[nMark + 4] : 0;
            m_nCounted = m_nBody;
        }
        if (m_bDetect && m_chSep == 0) {
            const bool bHeaderEnded = m_count.Add(strStart.data() + m_nCounted, strStart.size() - m_nCounted);
            m_nCounted = strStart.size();
            if (!bHeaderEnded && !bEnd)
                return;
        }
        Start();
    }

    // Whether the text, as far as it goes, shows if it opens with the line
    // "sep=X" that spreadsheets write to name their delimiter X; nLength
    // receives that line's length with its line end, 0 when there is none.
    static bool FindSepLine(const char* pch, size_t nText, bool bEnd, size_t& nLength)
    {
        nLength = 0;
        static const char s_szSep[] = "sep=";
        const size_t nSep = sizeof s_szSep - 1;
        for (size_t i = 0; i < nText && i < nSep; ++i)
            if ((pch[i] >= 'A' && pch[i] <= 'Z' ? pch[i] - 'A' + 'a' : pch[i]) != s_szSep[i])
                return true;
        if (nText <= nSep)
            return bEnd;
        const char chSep = pch[nSep];
        if (chSep == '\r' || chSep == '\n' || chSep == '"' || chSep == '\0')
            return true;
        if (nText == nSep + 1) {
            nLength = bEnd ? nSep + 1 : 0;
            return bEnd;
        }
        const char chEnd = pch[nSep + 1];
        if (chEnd == '\n') {
            nLength = nSep + 2;
        } else if (chEnd == '\r') {
            // A CR LF is one line end.
            if (nText == nSep + 2 && !bEnd)
                return false;
            nLength = nText > nSep + 2 && pch[nSep + 2] == '\n' ? nSep + 3 : nSep + 2;
        }
        return true;
    }

    void Start()
    {
        m_bStarted = true;
        if (m_bDetect) {
            m_chDelimiter = m_chSep != 0 ? m_chSep : m_count.Delimiter();
            csv_set_delim(&m_parser, static_cast<unsigned char>(m_chDelimiter));
        }
        // The "sep=" line is the file's first line, but no row.
        if (m_chSep != 0)
            m_nLine = 1;
        std::string strStart;
        strStart.swap(m_strStart);
        AddLines(strStart.data() + m_nBody, strStart.size() - m_nBody, m_nBody);
    }

    // nBase: where pch stands in the whole text given.
    void AddLines(const char* pch, size_t nLength, size_t nBase)
    {
        m_pchPiece = pch;
        m_nPieceBase = nBase;
        size_t nPos = 0;
        // The CR that ended the last piece: its line ends here, with this
        // piece's first byte when that makes a CR LF.
        if (m_bCrPending && nLength > 0) {
            m_bCrPending = false;
            if (pch[0] == '\n') {
                Parse(pch, 1);
                nPos = 1;
            }
            EndLine();
        }
        CLineEnds ends(pch, nLength);
        while (nPos < nLength) {
            size_t nEnd = ends.Next(nPos);
            if (nEnd == nLength) {
                FeedPart(pch + nPos, nLength - nPos);
                return;
            }
            if (pch[nEnd] == '\r' && nEnd + 1 == nLength) {
                FeedPart(pch + nPos, nLength - nPos);
                m_bCrPending = true;
                return;
            }
            const size_t nTerm = nEnd;
            if (pch[nEnd] == '\r' && pch[nEnd + 1] == '\n')
                ++nEnd;
            if (IsPlainLine(pch + nPos, nTerm - nPos)) {
                m_nRowBegin = OffsetOf(pch + nPos);
                m_nFedEnd = OffsetOf(pch + nEnd + 1);
                SplitPlainLine(pch + nPos, nTerm - nPos);
                nPos = nEnd + 1;
                continue;
            }
            FeedPart(pch + nPos, nEnd + 1 - nPos);
            EndLine();
            nPos = nEnd + 1;
        }
    }

    // A whole line that starts a row and holds no quote: without a quote to
    // open a cell, the parser would only cut it at each delimiter, so it is
    // cut here, several times faster. Most lines of most files are such.
    bool IsPlainLine(const char* pch, size_t nContent) const
    {
        return !m_bLineOpen && !m_bInRow && nContent > 0 && std::memchr(pch, '"', nContent) == nullptr;
    }

    // The row the parser would make of the line: a cell per delimiter and
    // one more, each the bytes in between, an empty one missing.
    void SplitPlainLine(const char* pch, size_t nContent)
    {
        ++m_nLine;
        m_nRowLine = m_nLine;
        m_bRowSuspect = !IsAsciiWithoutNul(pch, nContent);
        const char* const pEnd = pch + nContent;
        for (const char* pCell = pch;;) {
            const void* pvDelimiter = std::memchr(pCell, m_chDelimiter, static_cast<size_t>(pEnd - pCell));
            const char* pCellEnd = pvDelimiter != nullptr ? static_cast<const char*>(pvDelimiter) : pEnd;
            const size_t nLength = static_cast<size_t>(pCellEnd - pCell);
            OnCell(nLength > 0 ? const_cast<char*>(pCell) : nullptr, nLength, this);
            if (pCellEnd == pEnd)
                break;
            pCell = pCellEnd + 1;
        }
        CheckMemory();
        OnRowEnd(0, this);
        HandOn();
    }

    // A part of the current line, which it opens when none is open. A line
    // that starts with its end is blank: it starts no row.
    void FeedPart(const char* pch, size_t nLength)
    {
        if (!m_bLineOpen) {
            m_bLineOpen = true;
            ++m_nLine;
            if (!m_bInRow && pch[0] != '\n' && pch[0] != '\r') {
                m_bInRow = true;
                m_nRowLine = m_nLine;
                m_nRowBegin = OffsetOf(pch);
            }
        }
        Parse(pch, nLength);
    }

    size_t OffsetOf(const char* pch) const { return m_nPieceBase + static_cast<size_t>(pch - m_pchPiece); }

    void EndLine()
    {
        m_bLineOpen = false;
        HandOn();
    }

    // A long line goes in pieces as large as the block, and the block grows
    // with the cell, so that a huge cell takes few reallocations.
    void Parse(const char* pch, size_t nLength)
    {
        for (size_t nDone = 0; nDone < nLength;) {
            const size_t nPiece = std::min(nLength - nDone, m_parser.blk_size);
            ParsePiece(pch + nDone, nPiece);
            nDone += nPiece;
            m_nFedEnd = OffsetOf(pch + nDone);
            if (m_parser.entry_size > m_parser.blk_size)
                csv_set_blk_size(&m_parser, m_parser.entry_size);
        }
    }

    void ParsePiece(const char* pch, size_t nLength)
    {
        // The cells are made of these bytes: when all are plain ASCII, the
        // row needs no check of its text.
        m_bRowSuspect = m_bRowSuspect || !IsAsciiWithoutNul(pch, nLength);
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
        if (m_bRowSuspect)
            CheckText(m_strPath, m_row);
        m_bRowSuspect = false;
        m_row.nBegin = m_nRowBegin;
        m_row.nEnd = m_nFedEnd;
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
    const bool m_bDetect;   // the delimiter comes from the header line
    char m_chDelimiter;     // once the start is known
    CDelimiterCount m_count;
    bool m_bStarted = false;
    std::string m_strStart; // the text held back until the start is known
    bool m_bSepKnown = false;   // whether the text opens with a "sep=" line is known
    char m_chSep = 0;       // the delimiter that line names, 0 for none
    size_t m_nBody = 0;     // where the text after the byte order mark and that line starts
    size_t m_nCounted = 0;  // how much of the text held back the delimiter count has seen
    long m_nLine = 0;       // the line being fed
    long m_nRowLine = 0;    // the line the current row started on
    bool m_bLineOpen = false;
    bool m_bCrPending = false;   // the open line's last byte so far is a CR
    bool m_bInRow = false;
    bool m_bRowReady = false;
    bool m_bOutOfMemory = false;
    bool m_bRowSuspect = false;  // the row's bytes so far hold NUL or non-ASCII bytes
    CCsvRow m_row;
    size_t m_nCells = 0;    // cells of m_row filled so far
    // Places in the whole text given: how much of it was given, where the
    // piece being cut into lines starts, the end of what the parser has
    // been fed and where the current row starts.
    size_t m_nAdded = 0;
    const char* m_pchPiece = nullptr;
    size_t m_nPieceBase = 0;
    size_t m_nFedEnd = 0;
    size_t m_nRowBegin = 0;
};

} // namespace

void ReadCsv(const std::string& strPath, const std::string& strData, const CsvRowHandler& onRow, char chDelimiter)
{
    CCsvPass pass(strPath, onRow, chDelimiter);
    pass.Add(strData.data(), strData.size());
    pass.Finish();
}

void ReadCsvInput(const std::string& strPath, const CsvRowHandler& onRow, char chDelimiter, size_t nBlockSize)
{
    CInputOptions options;
    options.chDelimiter = chDelimiter;
    ReadCsvInput(strPath, onRow, options, nBlockSize);
}

namespace {

// The file block by block: decoded, its blank lines at the end dropped, cut
// into rows; with a keeper that keeps, its bytes and text are kept too.
void ReadCsvBlocks(const std::string& strPath, const CsvRowHandler& onRow, const CInputOptions& options,
                   size_t nBlockSize, CTextKeeper* pKeeper)
{
    CInputReader input(strPath);
    CCsvPass pass(strPath, onRow, options.chDelimiter);
    CTrailingBlankFilter filter([&](const char* pch, size_t nLength) { pass.Add(pch, nLength); });
    CTextDecoder decoder(strPath, options.strEncoding, [&](const char* pch, size_t nLength) {
        if (pKeeper != nullptr)
            pKeeper->AddText(pch, nLength);
        filter.Add(pch, nLength);
    });
    if (pKeeper != nullptr)
        pKeeper->Start(strPath);
    const std::unique_ptr<char[]> pBlock(new char[nBlockSize]);
    size_t nRead = 0;
    while ((nRead = input.Read(pBlock.get(), nBlockSize)) > 0) {
        if (pKeeper != nullptr && pKeeper->WantsBytes())
            pKeeper->AddBytes(pBlock.get(), nRead);
        decoder.Add(pBlock.get(), nRead);
        if (pKeeper != nullptr)
            pKeeper->Chosen(decoder.Encoding());
    }
    decoder.Finish();
    filter.Finish();
    pass.Finish();
    if (pKeeper != nullptr) {
        pKeeper->Chosen(decoder.Encoding());
        pKeeper->FinishDecoded(pass.Delimiter());
    }
}

} // namespace

void ReadCsvInput(const std::string& strPath, const CsvRowHandler& onRow, const CInputOptions& options,
                  size_t nBlockSize)
{
    ReadCsvBlocks(strPath, onRow, options, nBlockSize, nullptr);
}

void ReadCsvInputKept(const std::string& strPath, const CsvRowHandler& onRow, const CInputOptions& options,
                      CTextKeeper& keeper)
{
    ReadCsvBlocks(strPath, onRow, options, g_nCsvInputBlock, keeper.Keeps() ? &keeper : nullptr);
}
