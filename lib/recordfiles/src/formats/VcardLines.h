// The content lines of a vCard file, for the three syntaxes in use: 2.1
// (the versit one, with quoted-printable soft breaks, parameters without
// names and base64 values ended by an empty line), 3.0 (RFC 2425/2426) and
// 4.0 (RFC 6350). The file is read once, line by line, without recursion;
// nothing here keeps more than the line at hand.
//
// A line ends at LF, at CR LF (also CR CR LF, as some phones write it) and
// at a lone CR. Places are given as an editor shows them: lines counted by
// their LF, columns in bytes from the line's start.
#ifndef RECORDFILES_FORMATS_VCARDLINES_H
#define RECORDFILES_FORMATS_VCARDLINES_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

// Which rules of folding and encoding a card follows: from its VERSION,
// 2.1 for anything other than 3.0 and 4.0.
enum class EVcardSyntax { e21, e30, e40 };

// A place in the file: line and column, both from 1.
struct CVcardSpot {
    long nLine = 1;
    long nColumn = 1;
};

// A card's content that cannot be read, and where.
class CVcardSyntaxError : public std::runtime_error {
public:
    CVcardSyntaxError(const CVcardSpot& spot, const std::string& strWhy) : std::runtime_error(strWhy), m_spot(spot) {}
    const CVcardSpot& Spot() const { return m_spot; }

private:
    CVcardSpot m_spot;
};

// One physical line: its text is [nStart, nEnd), the next line starts at
// nNext (the file's size after the last).
struct CVcardRawLine {
    size_t nStart = 0;
    size_t nEnd = 0;
    size_t nNext = 0;
    long nLine = 1;          // the line number of the LF-ended line it lies on
    size_t nLineStart = 0;   // where that line starts, for columns
};

// The physical lines of a file, one after the other.
class CVcardRawLines {
public:
    explicit CVcardRawLines(const std::string& strData);

    const std::string& Data() const { return m_strData; }
    bool AtEnd() const { return m_line.nStart >= m_strData.size(); }
    // The line at hand; valid while !AtEnd().
    const CVcardRawLine& Current() const { return m_line; }
    void Advance() { m_line = After(m_line); }
    void Seek(const CVcardRawLine& line) { m_line = line; }
    // The line after this one (its nStart is the file's size at the end).
    CVcardRawLine After(const CVcardRawLine& line) const;

    CVcardSpot SpotOf(const CVcardRawLine& line, size_t nPos) const
    {
        return {line.nLine, static_cast<long>(nPos - line.nLineStart) + 1};
    }
    // The line's text with blanks around it dropped is strKey, letter case
    // aside ("BEGIN:VCARD", "END:VCARD").
    bool Is(const CVcardRawLine& line, const char* pszKey) const;
    // As Is, for the line's start; gives where the rest starts ("VERSION:").
    bool StartsWith(const CVcardRawLine& line, const char* pszKey, size_t& nRest) const;
    bool IsBlank(const CVcardRawLine& line) const;

private:
    CVcardRawLine LineAt(size_t nStart, long nLine, size_t nLineStart) const;
    // The first CR or LF at or after nStart, or npos.
    size_t FindBreak(size_t nStart) const;

    const std::string& m_strData;
    // The next LF and CR found (the size when there is none) and where
    // each search started: a file with one kind of line end is searched
    // once for the other kind, not once per line. Before m_line, which is
    // found with them.
    mutable size_t m_nLf = 0, m_nLfFrom = 1;
    mutable size_t m_nCr = 0, m_nCrFrom = 1;
    CVcardRawLine m_line;
};

// A parameter: TYPE=work,pref gives TYPE with two values; a 2.1 parameter
// without a name (TEL;CELL) has an empty name and its one value. Names are
// upper-case; values are as written, without their quotes.
struct CVcardParameter {
    std::string strName;
    std::vector<std::string> values;
};

enum class EVcardEncoding { eNone, eQuotedPrintable, eBase64 };

// One property of a card. Its value has its line folding and its
// quoted-printable encoding undone, and nothing else: CHARSET is not
// applied, backslash escapes are still there. A base64 value is read over
// but not kept (nothing the reader gives holds one).
struct CVcardProperty {
    std::string strGroup;   // "item1" of item1.EMAIL, as written
    std::string strName;    // upper-case
    std::vector<CVcardParameter> params;
    EVcardEncoding eEncoding = EVcardEncoding::eNone;
    std::string strCharset;   // the CHARSET parameter, as written
    std::string strValue;
    CVcardSpot spot;          // where the line starts
    size_t nRawStart = 0;     // the property's bytes in the file, folded lines and a base64 value
    size_t nRawEnd = 0;       // with it, up to the end of its last line
};

// The properties of one card, between its BEGIN and END lines; a card
// given as the value of AGENT (2.1) is passed over whole.
class CVcardProperties {
public:
    // lines stands on the line after the card's BEGIN line; nEnd is where
    // the card's END line starts.
    CVcardProperties(CVcardRawLines& lines, size_t nEnd, EVcardSyntax eSyntax);

    // The next property, or false after the last. Throws
    // CVcardSyntaxError for a line that cannot be read; the card is then
    // not to be read further.
    bool Next(CVcardProperty& property);

private:
    // The text of one property line with its folds and soft breaks undone,
    // and where each piece of it comes from, so that a fault found in the
    // joined text is named at its place in the file.
    struct CPiece {
        size_t nOffset;   // in m_strText
        CVcardSpot spot;
    };
    void Append(const CVcardRawLine& line, size_t nFrom);
    CVcardSpot SpotAt(size_t nOffset) const;
    [[noreturn]] void Fail(size_t nOffset, const std::string& strWhy) const;

    bool Within(const CVcardRawLine& line) const { return line.nStart < m_nEnd; }
    bool Folds(const CVcardRawLine& line) const;
    bool IsBase64Line(const CVcardRawLine& line) const;
    size_t ReadHeader(CVcardProperty& property);
    void ParseHeader(size_t nColon, CVcardProperty& property);
    void ReadValue(size_t nColon, CVcardProperty& property);
    void SkipNestedCard();

    CVcardRawLines& m_lines;
    size_t m_nEnd;
    EVcardSyntax m_eSyntax;
    bool m_bAgentOpen = false;   // the last property was AGENT with nothing after its ':'
    std::string m_strText;
    std::vector<CPiece> m_pieces;
};

// Quoted-printable text decoded: "=XX" (upper-case hex) is that byte.
// Gives the offset of an '=' that is not followed by two upper-case hex
// digits, or npos when the text is decoded into strOut.
size_t DecodeQuotedPrintable(const std::string& strText, size_t nFrom, std::string& strOut);

// Text in the named character set as UTF-8; the bytes as they are when the
// set is UTF-8, unknown, or does not fit them.
std::string ToUtf8(const std::string& strText, const std::string& strCharset);

// A structured value (N, ORG) cut at each ';' that no backslash escapes.
std::vector<std::string> SplitStructured(const std::string& strValue);

// The backslash escapes of 3.0 and 4.0 undone: \n and \N are a line break,
// a backslash before any other character stands for that character.
std::string UnescapeText(const std::string& strText);

#endif
