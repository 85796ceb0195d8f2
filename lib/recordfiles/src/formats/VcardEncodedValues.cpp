// Encoded values checked before a 2.1/3.0 card reaches the system parser,
// which cannot get over some shapes of them: on a broken quoted-printable
// value it takes memory until none is left (gigabytes from a card of a few
// hundred bytes), on a base64 value that runs into the end of the card it
// never returns. Its own decoding stays as it is, so every card it reads
// today reads the same; only these shapes (all of which it refuses or never
// finishes today) are refused here, with where they are:
// - the byte 0xFF anywhere (the parser takes it for the end of its input),
// - in a quoted-printable value, '=' not followed by a line break or an
//   upper-case hex digit, and a value that runs into the card's END line,
// - a base64 value without the blank line that ends it.
#include <algorithm>
#include <cstring>

#include <strings.h>

#include "formats/VcardEncodedValues.h"

namespace {

bool NamesEncoding(const std::string& strCard, size_t nStart, size_t nColon, const char* pszEncoding)
{
    const size_t nLength = strlen(pszEncoding);
    for (size_t i = nStart; i + nLength <= nColon; ++i)
        if (strncasecmp(strCard.c_str() + i, pszEncoding, nLength) == 0)
            return true;
    return false;
}

// Where the line after the one at nPos starts, or the card's end. The
// parser ends a line at LF, CR LF and a lone CR alike.
size_t NextLineStart(const std::string& strCard, size_t nPos)
{
    const size_t nBreak = strCard.find_first_of("\r\n", nPos);
    if (nBreak == std::string::npos)
        return strCard.size();
    return nBreak + (strCard.compare(nBreak, 2, "\r\n") == 0 ? 2 : 1);
}

// The ':' that starts the value of the property on the line at nStart, or
// npos. The parser unfolds the name and parameters (a line break followed
// by a blank goes on), so the ':' may be on a later line.
size_t ValueStart(const std::string& strCard, size_t nStart)
{
    for (size_t i = nStart; i < strCard.size(); ++i) {
        if (strCard[i] == ':')
            return i;
        if (strCard[i] != '\r' && strCard[i] != '\n')
            continue;
        const size_t nNext = NextLineStart(strCard, i);
        if (nNext == strCard.size() || (strCard[nNext] != ' ' && strCard[nNext] != '\t'))
            return std::string::npos;
        i = nNext - 1;
    }
    return std::string::npos;
}

bool IsUpperHex(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'); }

class CValueCheck {
public:
    CValueCheck(const std::string& strCard, CCardSpot& spot, std::string& strWhy)
        : m_strCard(strCard), m_spot(spot), m_strWhy(strWhy)
    {
    }

    // Each of these walks one value from nPos (after the ':') and gives the
    // position after it, or npos when the value is refused.
    size_t WalkQuotedPrintable(size_t nPos)
    {
        // Line breaks before the value are passed over by the parser: the
        // value is then on the next line.
        nPos = SkipLineBreaks(nPos);
        if (IsOnLastLine(nPos))
            return Refuse(nPos, "the quoted-printable value runs into the end of the card");
        while (nPos < m_strCard.size()) {
            const char ch = m_strCard[nPos];
            if (ch == '\n' || ch == '\r')
                return nPos + (m_strCard.compare(nPos, 2, "\r\n") == 0 ? 2 : 1);
            if (ch != '=') {
                ++nPos;
                continue;
            }
            const size_t nEquals = nPos++;
            if (nPos < m_strCard.size() && IsUpperHex(m_strCard[nPos]))
                continue;
            if (nPos == m_strCard.size() || (m_strCard[nPos] != '\r' && m_strCard[nPos] != '\n'))
                return Refuse(nEquals, "'=' in a quoted-printable value must be followed by two "
                                       "upper-case hex digits or a line break");
            // A soft line break: the value goes on on the next line, which
            // must not be the card's last (its END line).
            nPos += m_strCard.compare(nPos, 2, "\r\n") == 0 ? 2 : 1;
            if (IsOnLastLine(nPos))
                return Refuse(nEquals, "the quoted-printable value runs into the end of the card");
        }
        return nPos;
    }

    // A base64 value ends at the first empty line.
    size_t WalkBase64(size_t nPos)
    {
        const size_t nColon = nPos - 1;
        nPos = SkipLineBreaks(nPos);
        for (size_t nBreak = m_strCard.find('\n', nPos); nBreak != std::string::npos;
             nBreak = m_strCard.find('\n', nBreak + 1)) {
            const size_t nNext = nBreak + 1;
            if (nNext < m_strCard.size() && (m_strCard[nNext] == '\n' || m_strCard.compare(nNext, 2, "\r\n") == 0))
                return nNext;
        }
        return Refuse(nColon, "the base64 value has no empty line after it before the end of the card");
    }

    // Keeps the reason and the line and column of nPos.
    size_t Refuse(size_t nPos, const char* pszWhy)
    {
        const size_t nLineStart = nPos == 0 ? 0 : m_strCard.rfind('\n', nPos - 1) + 1;
        m_spot.nLine = static_cast<long>(std::count(m_strCard.begin(), m_strCard.begin() + nLineStart, '\n'));
        m_spot.nColumn = static_cast<long>(nPos - nLineStart) + 1;
        m_strWhy = pszWhy;
        return std::string::npos;
    }

private:
    size_t SkipLineBreaks(size_t nPos)
    {
        while (nPos < m_strCard.size() && (m_strCard[nPos] == '\r' || m_strCard[nPos] == '\n'))
            ++nPos;
        return nPos;
    }

    // The card's last line is its END line.
    bool IsOnLastLine(size_t nPos) const
    {
        return NextLineStart(m_strCard, nPos) == m_strCard.size();
    }

    const std::string& m_strCard;
    CCardSpot& m_spot;
    std::string& m_strWhy;
};

} // namespace

bool CheckEncodedValues(const std::string& strCard, CCardSpot& spot, std::string& strWhy)
{
    CValueCheck check(strCard, spot, strWhy);
    const size_t nFF = strCard.find('\xFF');
    if (nFF != std::string::npos) {
        check.Refuse(nFF, "the byte 0xFF, which the parser takes for the end of the card");
        return false;
    }
    size_t nPos = 0;
    while (nPos < strCard.size()) {
        const size_t nColon = ValueStart(strCard, nPos);
        const bool bQuoted = nColon != std::string::npos && NamesEncoding(strCard, nPos, nColon, "QUOTED-PRINTABLE");
        const bool bBase64 = nColon != std::string::npos && NamesEncoding(strCard, nPos, nColon, "BASE64");
        if (bQuoted || bBase64) {
            nPos = bQuoted ? check.WalkQuotedPrintable(nColon + 1) : check.WalkBase64(nColon + 1);
            if (nPos == std::string::npos)
                return false;
            continue;
        }
        nPos = NextLineStart(strCard, nPos);
    }
    return true;
}
