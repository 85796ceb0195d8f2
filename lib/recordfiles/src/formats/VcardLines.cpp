/*
 * Turns the text of vCards into properties while remembering where each piece of text came from,
 * so that errors can name a line and column. CVcardRawLines steps through the physical lines;
 * CVcardProperties::Next joins them into one property at a time. ReadHeader gathers text up to the
 * ':' and has ParseHeader find the encoding, which ReadValue then needs to know how the following
 * lines join. These steps share m_strText and m_pieces, refilled for each property. Character set
 * conversion, splitting and unescaping are not done here but left to the caller through the free
 * functions at the end.
 */
#include "formats/VcardLines.h"

#include <algorithm>
#include <cstring>

#include <iconv.h>
#include <strings.h>

namespace {

bool IsBlankChar(char ch) { return ch == ' ' || ch == '\t'; }

// ASCII only and independent of the locale, so bytes of UTF-8 characters pass unchanged.
char Upper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }

std::string UpperText(const std::string& strText)
{
    std::string strOut = strText;
    std::transform(strOut.begin(), strOut.end(), strOut.begin(), Upper);
    return strOut;
}

std::string WithoutBlanks(const std::string& strText, size_t nStart, size_t nEnd)
{
    while (nStart < nEnd && IsBlankChar(strText[nStart]))
        ++nStart;
    while (nEnd > nStart && IsBlankChar(strText[nEnd - 1]))
        --nEnd;
    return strText.substr(nStart, nEnd - nStart);
}

bool IsUpperHex(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'); }

// Only for characters IsUpperHex accepts: '9' gives 9, 'C' gives 12.
int HexValue(char ch) { return ch <= '9' ? ch - '0' : ch - 'A' + 10; }

bool IsNameChar(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
}

bool IsBase64Char(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '+' ||
           ch == '/' || ch == '=' || IsBlankChar(ch);
}

// A line's text as a message quotes it: long lines are cut (at a character
// boundary of UTF-8 text).
std::string Shown(const std::string& strText)
{
    const size_t nMost = 60;
    if (strText.size() <= nMost)
        return strText;
    // Steps back while the first byte to be dropped continues a character. With a two-byte
    // character at 59 and 60, the cut moves from 60 to 59 and the character goes whole.
    size_t nCut = nMost;
    while (nCut > 0 && (static_cast<unsigned char>(strText[nCut]) & 0xC0) == 0x80)
        --nCut;
    return strText.substr(0, nCut) + "...";
}

} // namespace

// -- physical lines --------------------------------------------------------

CVcardRawLines::CVcardRawLines(const std::string& strData) : m_strData(strData), m_line(LineAt(0, 1, 0)) {}

// The next LF and the next CR are remembered separately, each with the position its search began
// at. An answer holds for any start between the two. In a file without CRs the one failed search
// for CR thus serves the later lines too, where searching again for each line would take time
// quadratic in the file's size.
size_t CVcardRawLines::FindBreak(size_t nStart) const
{
    const auto find = [this, nStart](char ch) {
        const void* pFound = std::memchr(m_strData.data() + nStart, ch, m_strData.size() - nStart);
        return pFound == nullptr ? m_strData.size() : static_cast<size_t>(static_cast<const char*>(pFound) - m_strData.data());
    };
    if (nStart < m_nLfFrom || nStart > m_nLf) {
        m_nLf = find('\n');
        m_nLfFrom = nStart;
    }
    if (nStart < m_nCrFrom || nStart > m_nCr) {
        m_nCr = find('\r');
        m_nCrFrom = nStart;
    }
    const size_t nBreak = std::min(m_nLf, m_nCr);
    return nBreak < m_strData.size() ? nBreak : std::string::npos;
}

CVcardRawLine CVcardRawLines::LineAt(size_t nStart, long nLine, size_t nLineStart) const
{
    CVcardRawLine line;
    line.nStart = nStart;
    line.nLine = nLine;
    line.nLineStart = nLineStart;
    const size_t nBreak = nStart < m_strData.size() ? FindBreak(nStart) : std::string::npos;
    // A last line without a break has nNext equal to nEnd, by which After sees that no line break
    // was passed.
    if (nBreak == std::string::npos) {
        line.nEnd = line.nNext = std::max(nStart, m_strData.size());
        return line;
    }
    line.nEnd = nBreak;
    // CR LF and CR CR LF end a line as LF does; CRs not followed by LF end
    // one too (all of them at once: the lines between would be empty).
    size_t nAfter = nBreak;
    // In "A\r\r\nB" the break is at 1, nAfter stops at 3 on the LF, and the next line starts at 4.
    while (nAfter < m_strData.size() && m_strData[nAfter] == '\r')
        ++nAfter;
    line.nNext = nAfter < m_strData.size() && m_strData[nAfter] == '\n' ? nAfter + 1 : nAfter;
    return line;
}

// Only an LF raises the line number. After a lone CR the number and nLineStart stay, so columns go
// on counting from the last LF.
CVcardRawLine CVcardRawLines::After(const CVcardRawLine& line) const
{
    const bool bNewLine = line.nNext > line.nEnd && m_strData[line.nNext - 1] == '\n';
    return LineAt(line.nNext, bNewLine ? line.nLine + 1 : line.nLine, bNewLine ? line.nNext : line.nLineStart);
}

// Leading blanks are passed over. pszKey must be in upper case, as only the data is converted;
// nRest is set only on success.
bool CVcardRawLines::StartsWith(const CVcardRawLine& line, const char* pszKey, size_t& nRest) const
{
    size_t nPos = line.nStart;
    while (nPos < line.nEnd && IsBlankChar(m_strData[nPos]))
        ++nPos;
    for (const char* pch = pszKey; *pch != '\0'; ++pch, ++nPos)
        if (nPos >= line.nEnd || Upper(m_strData[nPos]) != *pch)
            return false;
    nRest = nPos;
    return true;
}

// The key must fill the line, apart from blanks on either side.
bool CVcardRawLines::Is(const CVcardRawLine& line, const char* pszKey) const
{
    size_t nRest = 0;
    if (!StartsWith(line, pszKey, nRest))
        return false;
    while (nRest < line.nEnd && IsBlankChar(m_strData[nRest]))
        ++nRest;
    return nRest == line.nEnd;
}

bool CVcardRawLines::IsBlank(const CVcardRawLine& line) const
{
    for (size_t i = line.nStart; i < line.nEnd; ++i)
        if (!::IsBlankChar(m_strData[i]))
            return false;
    return true;
}

// -- property lines ----------------------------------------------------------

CVcardProperties::CVcardProperties(CVcardRawLines& lines, size_t nEnd, EVcardSyntax eSyntax)
    : m_lines(lines), m_nEnd(nEnd), m_eSyntax(eSyntax)
{
}

// A line of nothing but blanks folds too; an empty one does not.
bool CVcardProperties::Folds(const CVcardRawLine& line) const
{
    return Within(line) && line.nEnd > line.nStart && IsBlankChar(m_lines.Data()[line.nStart]);
}

// Each piece notes the offset in m_strText at which it starts and its place in the file, which
// SpotAt relies on. Text must therefore be added through here, or later offsets would map to wrong
// places.
void CVcardProperties::Append(const CVcardRawLine& line, size_t nFrom)
{
    nFrom = std::min(nFrom, line.nEnd);
    m_pieces.push_back({m_strText.size(), m_lines.SpotOf(line, nFrom)});
    m_strText.append(m_lines.Data(), nFrom, line.nEnd - nFrom);
}

CVcardSpot CVcardProperties::SpotAt(size_t nOffset) const
{
    // Finds the first piece that starts after nOffset and steps back to the one holding it. With
    // pieces at 0 and 10, offset 12 is two columns into the second.
    auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), nOffset,
                               [](size_t nWanted, const CPiece& piece) { return nWanted < piece.nOffset; });
    if (it == m_pieces.begin())
        return m_pieces.empty() ? CVcardSpot() : m_pieces.front().spot;
    --it;
    CVcardSpot spot = it->spot;
    spot.nColumn += static_cast<long>(nOffset - it->nOffset);
    return spot;
}

void CVcardProperties::Fail(size_t nOffset, const std::string& strWhy) const
{
    throw CVcardSyntaxError(SpotAt(nOffset), strWhy);
}

// Gives false at the end of the range. Blank lines are skipped, and so is a nested card, provided
// the property before it was an AGENT with an empty value; blank lines between the two do no harm.
bool CVcardProperties::Next(CVcardProperty& property)
{
    for (;;) {
        if (m_lines.AtEnd() || !Within(m_lines.Current()))
            return false;
        const CVcardRawLine& line = m_lines.Current();
        if (m_lines.IsBlank(line)) {
            m_lines.Advance();
            continue;
        }
        if (m_lines.Is(line, "BEGIN:VCARD")) {
            if (!m_bAgentOpen)
                throw CVcardSyntaxError(m_lines.SpotOf(line, line.nStart),
                                        "a card inside a card (only AGENT may hold one, on the line after it)");
            SkipNestedCard();
            m_bAgentOpen = false;
            continue;
        }
        break;
    }
    property = CVcardProperty();
    m_bAgentOpen = false;
    property.nRawStart = m_lines.Current().nStart;
    const size_t nColon = ReadHeader(property);
    ReadValue(nColon, property);
    // ReadValue leaves Current() on the last line of the property, so nRawEnd excludes the final
    // line break.
    property.nRawEnd = m_lines.Current().nEnd;
    m_lines.Advance();
    m_bAgentOpen = property.strName == "AGENT" && property.strValue.find_first_not_of(" \t") == std::string::npos;
    return true;
}

// Gathers the line, with the lines folded into it, up to the ':' that ends
// the name and parameters (a ':' in a quoted parameter value does not).
size_t CVcardProperties::ReadHeader(CVcardProperty& property)
{
    m_strText.clear();
    m_pieces.clear();
    CVcardRawLine line = m_lines.Current();
    property.spot = m_lines.SpotOf(line, line.nStart);
    Append(line, line.nStart);
    bool bInParameters = false;
    size_t nQuote = std::string::npos;   // the open quote, while in one
    char chBefore = '\0';
    // nScan, the quote state and chBefore live across folds, so each character is looked at once
    // and a quoted value may be folded.
    size_t nScan = 0;
    for (;;) {
        for (; nScan < m_strText.size(); ++nScan) {
            const char ch = m_strText[nScan];
            if (nQuote != std::string::npos) {
                if (ch == '"')
                    nQuote = std::string::npos;
            } else if (ch == ':') {
                ParseHeader(nScan, property);
                return nScan;
            } else if (ch == ';') {
                bInParameters = true;
            } else if (ch == '"' && bInParameters && (chBefore == '=' || chBefore == ',')) {
                // Only a quote that begins a value opens one. In TEL;TYPE="a:b":1 the ':' at 11 is
                // passed over and the one at 14 ends the header.
                nQuote = nScan;
            }
            if (!IsBlankChar(ch))
                chBefore = ch;
        }
        const CVcardRawLine next = m_lines.After(line);
        if (!Folds(next))
            break;
        m_lines.Advance();
        line = next;
        // Blanks mean nothing among the name and parameters: the fold's
        // goes in every syntax.
        Append(line, line.nStart + 1);
    }
    // An open quote hides any ':' after it, so the quote is reported rather than a missing ':'.
    if (nQuote != std::string::npos)
        Fail(nQuote, "expected a closing quote for this parameter value");
    Fail(0, "expected a property (NAME:value), got '" + Shown(m_strText) + "'");
}

void CVcardProperties::ParseHeader(size_t nColon, CVcardProperty& property)
{
    // The name, with its group.
    size_t nNameEnd = m_strText.find(';');
    // Covers both a header without ';' (npos) and a ';' that belongs to the value.
    nNameEnd = std::min(nNameEnd, nColon);
    size_t nNameStart = 0;
    while (nNameStart < nNameEnd && IsBlankChar(m_strText[nNameStart]))
        ++nNameStart;
    const std::string strFull = WithoutBlanks(m_strText, nNameStart, nNameEnd);
    // The last dot separates the group: "a.b.TEL" has group "a.b" and name "TEL".
    const size_t nDot = strFull.rfind('.');
    const std::string strName = nDot == std::string::npos ? strFull : strFull.substr(nDot + 1);
    const std::string strGroup = nDot == std::string::npos ? std::string() : strFull.substr(0, nDot);
    const bool bNameOk = !strName.empty() && std::all_of(strName.begin(), strName.end(), IsNameChar) &&
                         std::all_of(strGroup.begin(), strGroup.end(), [](char ch) { return IsNameChar(ch) || ch == '.'; });
    if (!bNameOk)
        Fail(nNameStart, "expected a property name of letters, digits and '-', got '" + Shown(strFull) + "'");
    property.strName = UpperText(strName);
    property.strGroup = strGroup;

    // The parameters: ';' between them, '=' after a name, ',' between
    // values, and quotes around a value that holds any of them.
    size_t nPos = nNameEnd;
    // nPos stands on the ';' before a parameter, and nEnd stops at the next unquoted ';' or at
    // nColon. For TEL;TYPE=home,work:1 nPos is 3, nEquals 8, the comma 13 and nEnd 18, which gives
    // the values "home" and "work".
    while (nPos < nColon) {
        size_t nEnd = nPos + 1;
        size_t nEquals = std::string::npos;
        std::vector<size_t> commas;
        char chBefore = ';';
        for (bool bQuoted = false; nEnd < nColon; ++nEnd) {
            const char ch = m_strText[nEnd];
            if (bQuoted) {
                bQuoted = ch != '"';
                continue;
            }
            if (ch == ';')
                break;
            if (ch == '"' && (chBefore == '=' || chBefore == ','))
                bQuoted = true;
            else if (ch == '=' && nEquals == std::string::npos)
                nEquals = nEnd;
            else if (ch == ',' && nEquals != std::string::npos)
                commas.push_back(nEnd);
            if (!IsBlankChar(ch))
                chBefore = ch;
        }
        const auto value = [this](size_t nStart, size_t nStop) {
            std::string strValue = WithoutBlanks(m_strText, nStart, nStop);
            if (strValue.size() >= 2 && strValue.front() == '"' && strValue.back() == '"')
                strValue = strValue.substr(1, strValue.size() - 2);
            return strValue;
        };
        CVcardParameter parameter;
        // A parameter without '=', as in TEL;CELL, keeps an empty name and its whole text as one
        // value.
        if (nEquals == std::string::npos) {
            parameter.values.push_back(value(nPos + 1, nEnd));
        } else {
            parameter.strName = UpperText(WithoutBlanks(m_strText, nPos + 1, nEquals));
            size_t nStart = nEquals + 1;
            for (size_t nComma : commas) {
                parameter.values.push_back(value(nStart, nComma));
                nStart = nComma + 1;
            }
            parameter.values.push_back(value(nStart, nEnd));
        }
        nPos = nEnd;
        if (parameter.strName.empty() && parameter.values.front().empty())
            continue;   // ";;"
        for (const std::string& strValue : parameter.values) {
            const std::string strUpper = UpperText(strValue);
            const bool bEncoding = parameter.strName == "ENCODING";
            const bool bBare = parameter.strName.empty();
            // The last encoding named wins, and an unknown ENCODING value resets it to none. Words
            // without a name count only if they are listed here; "B" needs ENCODING= before it.
            if ((bEncoding || bBare) && (strUpper == "QUOTED-PRINTABLE" || strUpper == "QP"))
                property.eEncoding = EVcardEncoding::eQuotedPrintable;
            else if ((bEncoding || bBare) && strUpper == "BASE64")
                property.eEncoding = EVcardEncoding::eBase64;
            else if (bEncoding && strUpper == "B")
                property.eEncoding = EVcardEncoding::eBase64;
            else if (bEncoding || (bBare && (strUpper == "8BIT" || strUpper == "7BIT")))
                property.eEncoding = EVcardEncoding::eNone;
        }
        if (parameter.strName == "CHARSET" && property.strCharset.empty())
            property.strCharset = parameter.values.front();
        property.params.push_back(std::move(parameter));
    }
}

// Gathers the rest of the value: folded lines, quoted-printable soft breaks
// (a '=' at the end of a line: the value goes on on the next, whatever it
// starts with) and the lines of a base64 value.
void CVcardProperties::ReadValue(size_t nColon, CVcardProperty& property)
{
    const size_t nValue = nColon + 1;
    const bool bFoldKeepsBlank = m_eSyntax == EVcardSyntax::e21;
    CVcardRawLine line = m_lines.Current();
    if (property.eEncoding == EVcardEncoding::eBase64) {
        // Not kept. 3.0 and 4.0 fold it; 2.1 may also write it on lines of
        // their own, ended by an empty line. A property line is never one
        // of them: it has a ':'.
        for (CVcardRawLine next = m_lines.After(line); Within(next) && (Folds(next) || IsBase64Line(next));
             next = m_lines.After(next))
            m_lines.Advance();
        // strValue stays empty. Current() is now the last line of the value, as Next expects.
        return;
    }
    const bool bQuoted = property.eEncoding == EVcardEncoding::eQuotedPrintable;
    for (;;) {
        const CVcardRawLine next = m_lines.After(line);
        const bool bFolds = Folds(next);
        // In 2.1 the soft break comes first: a blank after it is text of the
        // value. 3.0 and 4.0 unfold first.
        const bool bSoftBreak = bQuoted && m_strText.size() > nValue && m_strText.back() == '=' &&
                                (bFoldKeepsBlank || !bFolds);
        // Take a value "a=" followed by the line " 41". 2.1 sees a soft break and gives "a 41";
        // 3.0 and 4.0 unfold to "a=41", which decodes to "aA".
        if (bSoftBreak) {
            if (!Within(next) || next.nStart >= m_lines.Data().size())
                Fail(m_strText.size() - 1, "the quoted-printable value runs into the end of the card");
            // The '=' goes before the next line is appended, so that the new piece starts at the
            // offset it held.
            m_strText.pop_back();
            m_lines.Advance();
            line = next;
            Append(line, line.nStart);
        } else if (bFolds) {
            m_lines.Advance();
            line = next;
            if (bFoldKeepsBlank) {
                // 2.1 keeps the blank of the fold, as a space.
                Append(line, line.nStart);
                // The piece just added begins with the fold's blank, which may be a tab.
                m_strText[m_pieces.back().nOffset] = ' ';
            } else {
                Append(line, line.nStart + 1);
            }
        } else {
            break;
        }
    }
    if (!bQuoted) {
        property.strValue = m_strText.substr(nValue);
        return;
    }
    // Decoding waits until the lines are joined, since an escape may be split between them. It
    // works on m_strText itself, so that nBad is an offset SpotAt can place.
    const size_t nBad = DecodeQuotedPrintable(m_strText, nValue, property.strValue);
    if (nBad != std::string::npos)
        Fail(nBad, "'=' in a quoted-printable value must be followed by two upper-case hex digits or a line break");
}

// A blank line is refused although blanks are allowed characters, because it ends the value.
bool CVcardProperties::IsBase64Line(const CVcardRawLine& line) const
{
    const std::string& strData = m_lines.Data();
    for (size_t i = line.nStart; i < line.nEnd; ++i)
        if (!IsBase64Char(strData[i]))
            return false;
    return !m_lines.IsBlank(line);
}

// Starts on the BEGIN line, which brings nDepth to 1; cards nested deeper raise it further.
// Returns with the line after the matching END as the current one.
void CVcardProperties::SkipNestedCard()
{
    const CVcardRawLine begin = m_lines.Current();
    long nDepth = 0;
    for (; !m_lines.AtEnd() && Within(m_lines.Current()); m_lines.Advance()) {
        if (m_lines.Is(m_lines.Current(), "BEGIN:VCARD"))
            ++nDepth;
        else if (m_lines.Is(m_lines.Current(), "END:VCARD") && --nDepth == 0) {
            m_lines.Advance();
            return;
        }
    }
    throw CVcardSyntaxError(m_lines.SpotOf(begin, begin.nStart), "the card inside this one has no END:VCARD");
}

// -- values --------------------------------------------------------------

size_t DecodeQuotedPrintable(const std::string& strText, size_t nFrom, std::string& strOut)
{
    // Gives npos on success, or the index in strText of the first bad '=', with strOut holding
    // what came before it.
    strOut.clear();
    strOut.reserve(strText.size() - std::min(nFrom, strText.size()));
    for (size_t i = nFrom; i < strText.size(); ++i) {
        if (strText[i] != '=') {
            strOut += strText[i];
            continue;
        }
        // Both digits must be there: a '=' with fewer than two characters after it is bad.
        if (i + 2 >= strText.size() || !IsUpperHex(strText[i + 1]) || !IsUpperHex(strText[i + 2]))
            return i;
        // "=C3" gives 12 * 16 + 3 = 195, one raw byte; the character set is not looked at here.
        strOut += static_cast<char>(HexValue(strText[i + 1]) * 16 + HexValue(strText[i + 2]));
        i += 2;
    }
    return std::string::npos;
}

std::string ToUtf8(const std::string& strText, const std::string& strCharset)
{
    // The text comes back unchanged when no conversion is needed, and also when iconv does not
    // know the character set or cannot convert the text.
    if (strCharset.empty() || strcasecmp(strCharset.c_str(), "UTF-8") == 0 ||
        strcasecmp(strCharset.c_str(), "US-ASCII") == 0)
        return strText;
    iconv_t cd = iconv_open("UTF-8", strCharset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return strText;
    // Four bytes for each input byte, and never an empty buffer. If that were too little, iconv
    // would fail and the text would be returned as it was.
    std::string strOut(strText.size() * 4 + 4, '\0');
    char* pchIn = const_cast<char*>(strText.data());
    size_t nIn = strText.size();
    char* pchOut = &strOut[0];
    size_t nOut = strOut.size();
    const size_t nDone = iconv(cd, &pchIn, &nIn, &pchOut, &nOut);
    iconv_close(cd);
    if (nDone == static_cast<size_t>(-1))
        return strText;
    // nOut is the room left over: 3 bytes of input get 16, and with 12 left the result is 4 long.
    strOut.resize(strOut.size() - nOut);
    return strOut;
}

// Must come before UnescapeText, which would turn "\;" into a plain ';'. Escapes are copied as
// they are: "a\;b;c" gives "a\;b" and "c". An empty value gives one empty part.
std::vector<std::string> SplitStructured(const std::string& strValue)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < strValue.size(); ++i) {
        if (strValue[i] == '\\' && i + 1 < strValue.size()) {
            parts.back().append(strValue, i, 2);
            ++i;
        } else if (strValue[i] == ';') {
            parts.emplace_back();
        } else {
            parts.back() += strValue[i];
        }
    }
    return parts;
}

std::string UnescapeText(const std::string& strText)
{
    std::string strOut;
    strOut.reserve(strText.size());
    for (size_t i = 0; i < strText.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (strText[i] != '\\' || i + 1 == strText.size()) {
            strOut += strText[i];
            continue;
        }
        // Taking both characters at once keeps an escaped backslash from escaping what follows:
        // "\\n" becomes a backslash and an 'n', not a line feed.
        const char chNext = strText[++i];
        strOut += (chNext == 'n' || chNext == 'N') ? '\n' : chNext;
    }
    return strOut;
}
