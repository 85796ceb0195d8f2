// How data files are read: their format and reading options, files by name
// ("-" standing for standard input), and RFC 4180 files read row by row.
#ifndef RECORDFILES_INPUT_H
#define RECORDFILES_INPUT_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum class EInputFormat { eAuto, eCsv, eVcard, eIcal };

// Unicode-aware folding of string values, an opt-in: the database compares
// letter case of A to Z only, so "Café" and "CAFÉ" differ there unless both
// are folded before they are loaded.
enum class EFold {
    eNone,
    eUnicode,   // NFKC with full case folding
    eAccents    // the same, and combining marks dropped ("Café" is "cafe")
};

// How a data file is read: its format, its encoding, and for CSV its
// delimiter and how columns the schema does not know are treated.
struct CInputOptions {
    EInputFormat eFormat = EInputFormat::eAuto;   // eAuto: by the file's extension, else its first line
    char chDelimiter = 0;                         // 0: from a "sep=" first line, else the header line
    bool bStrict = false;                         // refuse unknown columns, ragged rows, unreadable records
    EFold eFold = EFold::eNone;                   // how string values are folded before they are stored
    // Empty: UTF-8, or UTF-16 where a byte order mark or the zero bytes of
    // ASCII text say so. Otherwise the iconv name of the files' encoding
    // ("windows-1252"); a byte order mark still outranks it.
    std::string strEncoding;
    // Columns loaded under another name (ktran --map): the name in the file
    // (a repeated name as ColumnIds in recordfiles/Schema.h gives it,
    // "Phone_2"), then the name it is loaded as, such as a field id or _id.
    // The load refuses a header without the column.
    std::vector<std::pair<std::string, std::string>> renames;
    // Refuse a header that lacks a column for a field the schema compares
    // (ktran --compare: the fields named must be in both files).
    bool bRequireCompared = false;
};

// The format of one file: the chosen one, or the extension's (.csv and .tsv
// csv, .vcf and .vcard vcard, .ics and .ical ical). Any other name, and
// stdin, is read by its first line: BEGIN:VCARD or BEGIN:VCALENDAR (in any
// letter case, after a byte order mark or blank lines, in the encoding the
// options give) picks vcard or ical, anything else csv. What is read to
// tell is kept and read again by the load: stdin and pipes are read once.
// A directory has the format of the .vcf or .ics files it holds (vcard when
// it holds both or neither; the load then refuses it). Never eAuto.
EInputFormat FormatOf(const CInputOptions& options, const std::string& strPath);

// True for the name that means standard input.
bool IsStdin(const std::string& strPath);

// True when iconv can read text in the encoding strName (for --encoding).
bool IsKnownEncoding(const std::string& strName);

class CFileReader;

// A data file, or standard input for "-", read block by block; what
// FormatOf read ahead of it comes first. Throws CKtranError when it cannot
// be opened.
class CInputReader {
public:
    explicit CInputReader(const std::string& strPath);
    ~CInputReader();
    CInputReader(const CInputReader&) = delete;
    CInputReader& operator=(const CInputReader&) = delete;

    // Up to nMax bytes into pch; 0 only at the end of the input. Throws
    // CKtranError when it cannot be read.
    size_t Read(char* pch, size_t nMax);

    // The size of a regular file, or 0 when it is not known.
    size_t SizeHint() const;

private:
    std::unique_ptr<CFileReader> m_pFile;   // null for standard input
    std::string m_strAhead;                 // bytes read ahead, not yet handed out
    size_t m_nAheadUsed = 0;
};

// The bytes of the file, or of standard input for "-"; throws CKtranError
// when it cannot be read.
std::string ReadInput(const std::string& strPath);

// The text of the file as UTF-8: its bytes converted from the encoding
// options.strEncoding names or its byte order mark says, which is dropped.
// Throws CKtranError when it cannot be read, and "file:line:column: ..."
// for bytes that are no text of that encoding. *pbConverted, when given,
// tells whether the text was converted from an encoding other than UTF-8.
std::string ReadInputText(const std::string& strPath, const CInputOptions& options, bool* pbConverted = nullptr);

// One cell of a CSV row, exactly as written: no blanks are trimmed.
struct CCsvCell {
    std::string strText;
    bool bEmpty = false;   // unquoted and empty; a quoted "" is an empty text
};

// One row, with the line it starts on, so that every later complaint about
// a cell can point at it.
struct CCsvRow {
    long nLine = 0;        // the line the row starts on
    std::vector<CCsvCell> cells;
    // Where the row's bytes are in the text read (without the byte order
    // mark): from the first byte of its first line to past the line end of
    // its last; for the rows of an address book or calendar, those of the
    // card or event.
    size_t nBegin = 0;
    size_t nEnd = 0;
};

// Receives each row; the row is valid only during the call.
using CsvRowHandler = std::function<void(const CCsvRow&)>;

// Hands every row of strData (the contents of strPath) to onRow, in file
// order. Cells are kept exactly as written: no blanks are trimmed. Blank
// lines are skipped; a leading UTF-8 byte order mark is dropped. A first
// line "sep=X", as spreadsheets write it, is no row: it makes X the
// delimiter unless chDelimiter is given (nonzero). A line ends
// at LF, CR LF or a lone CR, as rows do, and lines are counted so. The row
// handed to onRow is valid only during the call. Throws CKtranError for
// broken quoting, for text that is not UTF-8 and for NUL bytes. Cells are
// separated by chDelimiter; with 0, by the "sep=" line's delimiter or the
// one detected from the header line.
void ReadCsv(const std::string& strPath, const std::string& strData, const CsvRowHandler& onRow,
             char chDelimiter = ',');

// The size of the blocks ReadCsvInput reads.
constexpr size_t g_nCsvInputBlock = 65536;

// ReadCsv for the file strPath ("-": standard input), read nBlockSize bytes
// at a time, so that its text is never held whole; the rows, lines and
// errors are those of ReadCsv over the whole text after its trailing blank
// lines are dropped. With chDelimiter 0 the delimiter is detected from the
// header line. Also throws CKtranError when the file cannot be read.
void ReadCsvInput(const std::string& strPath, const CsvRowHandler& onRow, char chDelimiter = 0,
                  size_t nBlockSize = g_nCsvInputBlock);

// The same for the text of the file in the encoding options.strEncoding
// names or its byte order mark says, converted block by block as
// ReadInputText converts it whole, and with options.chDelimiter.
void ReadCsvInput(const std::string& strPath, const CsvRowHandler& onRow, const CInputOptions& options,
                  size_t nBlockSize = g_nCsvInputBlock);

#endif
