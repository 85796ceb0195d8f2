// Quoted-printable values checked before a 2.1/3.0 card reaches the system
// parser. Inside such a value that parser cannot recover from a syntax
// error: it goes on taking memory until none is left (gigabytes from a card
// of a few hundred bytes). Its own decoding stays as it is, so every card it
// reads today reads the same; only the shapes it would choke on are refused
// here, with where they are:
// - '=' not followed by a line break or an upper-case hex digit,
// - the byte 0xFF (which the parser takes for the end of its input),
// - a soft line break that runs into the card's END line or the file's end.
#include <strings.h>

#include "VcardCard.h"

namespace {

bool IsQuotedPrintableLine(const std::string& strCard, size_t nStart, size_t nColon)
{
    static const char kEncoding[] = "QUOTED-PRINTABLE";
    const size_t nLength = sizeof kEncoding - 1;
    for (size_t i = nStart; i + nLength <= nColon; ++i)
        if (strncasecmp(strCard.c_str() + i, kEncoding, nLength) == 0)
            return true;
    return false;
}

bool IsUpperHex(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'); }

class CValueCheck {
public:
    CValueCheck(const std::string& strCard, CCardSpot& spot, std::string& strWhy)
        : m_strCard(strCard), m_spot(spot), m_strWhy(strWhy)
    {
    }

    // Walks one value from nPos (after the ':'); gives the position after
    // its line end, or npos when the value is refused.
    size_t Walk(size_t nPos)
    {
        while (nPos < m_strCard.size()) {
            const char ch = m_strCard[nPos];
            if (ch == '\n')
                return nPos + 1;
            if (ch == '\r' && (nPos + 1 == m_strCard.size() || m_strCard[nPos + 1] != '\n'))
                return nPos + 1;
            if (ch == '\xFF')
                return Refuse(nPos, "the byte 0xFF in a quoted-printable value");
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
            if (m_strCard.find('\n', nPos) == std::string::npos ||
                m_strCard.find('\n', nPos) + 1 == m_strCard.size())
                return Refuse(nEquals, "the quoted-printable value runs into the end of the card");
            NextLine(nPos);
        }
        return nPos;
    }

    void NextLine(size_t nPos)
    {
        ++m_nLine;
        m_nLineStart = nPos;
    }

private:
    size_t Refuse(size_t nPos, const char* pszWhy)
    {
        m_spot.nLine = m_nLine;
        m_spot.nColumn = static_cast<long>(nPos - m_nLineStart) + 1;
        m_strWhy = pszWhy;
        return std::string::npos;
    }

    const std::string& m_strCard;
    CCardSpot& m_spot;
    std::string& m_strWhy;
    long m_nLine = 0;
    size_t m_nLineStart = 0;
};

} // namespace

bool CheckQuotedPrintable(const std::string& strCard, CCardSpot& spot, std::string& strWhy)
{
    CValueCheck check(strCard, spot, strWhy);
    size_t nPos = 0;
    while (nPos < strCard.size()) {
        const size_t nLineEnd = strCard.find('\n', nPos);
        const size_t nNext = nLineEnd == std::string::npos ? strCard.size() : nLineEnd + 1;
        const size_t nColon = strCard.find(':', nPos);
        if (nColon < nLineEnd && IsQuotedPrintableLine(strCard, nPos, nColon)) {
            nPos = check.Walk(nColon + 1);
            if (nPos == std::string::npos)
                return false;
        } else
            nPos = nNext;
        check.NextLine(nPos);
    }
    return true;
}
