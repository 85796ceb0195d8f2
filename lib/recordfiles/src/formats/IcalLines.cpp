/*
 * Cuts a byte range into content lines, copying no more than the head of each until a line is
 * asked for whole. Next finds where the current line's content starts and stops, continuation
 * lines included; Head, Keyword and Unfold work from those two offsets, so Next must have returned
 * true first. Unfold passes the joined text to a CIcalLine with the offsets where folds were taken
 * out, from which Place turns a text offset back into a line and column.
 */
#include "formats/IcalLines.h"

#include <algorithm>
#include <cstring>

namespace {

// The longest property name read here is LAST-MODIFIED; a line whose name
// runs past this is none of them.
constexpr size_t g_nMaxName = 40;
// Component names are short: VEVENT, VTIMEZONE, X-... of a few words.
constexpr size_t g_nMaxKeyword = 64;

char Upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

bool IsLineEnd(char ch) { return ch == '\r' || ch == '\n'; }

} // namespace

CIcalLine::CIcalLine(std::string strText, long nLine, std::vector<size_t> folds)
    : m_strText(std::move(strText)), m_nLine(nLine), m_folds(std::move(folds))
{
}

void CIcalLine::Place(size_t nOffset, long& nLine, long& nColumn) const
{
    nOffset = std::min(nOffset, m_strText.size());
    // Each continuation line is one line of the file further down, and its
    // text starts after the blank in its first column.
    const size_t nFolds = static_cast<size_t>(std::upper_bound(m_folds.begin(), m_folds.end(), nOffset) - m_folds.begin());
    nLine = m_nLine + static_cast<long>(nFolds);
    nColumn = static_cast<long>(nFolds == 0 ? nOffset + 1 : nOffset - m_folds[nFolds - 1] + 2);
}

size_t CIcalLine::ValueOffset() const
{
    bool bQuoted = false;
    for (size_t i = 0; i < m_strText.size(); ++i) {
        // In A;B="x:y":z the ':' at 6 is quoted and passed over; the one at 9 gives 10.
        if (m_strText[i] == '"')
            bQuoted = !bQuoted;
        else if (m_strText[i] == ':' && !bQuoted)
            return i + 1;
    }
    return std::string::npos;
}

size_t CIcalLine::ParameterOffset(size_t nIndex) const
{
    // With no ':' the cap of size + 1 lets the loop cover the whole text; with one, the loop stops
    // just before it, so a ';' in the value is not taken for a parameter.
    const size_t nValue = std::min(ValueOffset(), m_strText.size() + 1);
    bool bQuoted = false;
    size_t nSeen = 0;
    for (size_t i = 0; i + 1 < nValue; ++i) {
        if (m_strText[i] == '"')
            bQuoted = !bQuoted;
        else if (m_strText[i] == ';' && !bQuoted && nSeen++ == nIndex)
            return i + 1;
    }
    return std::string::npos;
}

CIcalLines::CIcalLines(const std::string& strData, size_t nBegin, size_t nEnd, long nFirstLine)
    : m_strData(strData), m_nEnd(std::min(nEnd, strData.size())), m_nNext(std::min(nBegin, m_nEnd)),
      m_nNextLine(nFirstLine), m_nNextLf(std::string::npos), m_nNextCr(std::string::npos)
{
}

CIcalLines::CIcalLines(const std::string& strData)
    : CIcalLines(strData, strData.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0, strData.size(), 1)
{
}

size_t CIcalLines::LineEndLength(size_t nPos) const
{
    if (m_strData[nPos] == '\n')
        return 1;
    if (nPos + 1 < m_nEnd && m_strData[nPos + 1] == '\n')
        return 2;
    // CR CR with no LF behind them are two line ends, so the first then has length 1.
    if (nPos + 2 < m_nEnd && m_strData[nPos + 1] == '\r' && m_strData[nPos + 2] == '\n')
        return 3;
    return 1;
}

size_t CIcalLines::FindLineEnd(size_t nPos, size_t& nLength)
{
    // The next LF and the next CR are each looked for again only once the
    // walk has passed them, so that a file without CR (or without LF) is
    // not searched to its end at every line.
    const char* pchData = m_strData.data();
    // This relies on nPos not going back between calls. A search that finds nothing stores m_nEnd,
    // which nPos does not pass, so it is not repeated.
    if (m_nNextLf == std::string::npos || m_nNextLf < nPos) {
        const void* pFound = std::memchr(pchData + nPos, '\n', m_nEnd - nPos);
        m_nNextLf = pFound != nullptr ? static_cast<size_t>(static_cast<const char*>(pFound) - pchData) : m_nEnd;
    }
    if (m_nNextCr == std::string::npos || m_nNextCr < nPos) {
        const void* pFound = std::memchr(pchData + nPos, '\r', m_nEnd - nPos);
        m_nNextCr = pFound != nullptr ? static_cast<size_t>(static_cast<const char*>(pFound) - pchData) : m_nEnd;
    }
    const size_t nStop = std::min(m_nNextLf, m_nNextCr);
    nLength = nStop < m_nEnd ? LineEndLength(nStop) : 0;
    return nStop;
}

bool CIcalLines::Next()
{
    if (m_nNext >= m_nEnd)
        return false;
    m_nBegin = m_nNext;
    m_nLine = m_nNextLine;
    long nLineEnds = 0;
    size_t nPos = m_nBegin;
    for (;;) {
        size_t nLength = 0;
        m_nContentEnd = FindLineEnd(nPos, nLength);
        const size_t nAfter = m_nContentEnd + nLength;
        nLineEnds += nLength > 0 ? 1 : 0;
        // The bound is tested before the byte, so nothing at or past m_nEnd is read; a length of 0
        // means the range ran out without a line end.
        if (nLength == 0 || nAfter >= m_nEnd || !IsBlank(m_strData[nAfter])) {
            m_nNext = nAfter;
            break;
        }
        nPos = nAfter + 1;
    }
    // Folded lines count too: a line starting on 10 with two continuations has three line ends, so
    // the next one is on 13.
    m_nNextLine = m_nLine + nLineEnds;

    // The extra byte leaves room for the ';' or ':' after a name of exactly 40 bytes; a longer
    // name shows no delimiter here and stays empty.
    const std::string strHead = Head(g_nMaxName + 1);
    const size_t nStop = strHead.find_first_of(";:");
    m_strName.clear();
    if (nStop != std::string::npos)
        for (size_t i = 0; i < nStop; ++i)
            m_strName += Upper(strHead[i]);
    return true;
}

std::string CIcalLines::Head(size_t nMax) const
{
    std::string strHead;
    const char* pchData = m_strData.data();
    for (size_t nPos = m_nBegin; nPos < m_nContentEnd && strHead.size() < nMax;) {
        const size_t nLimit = std::min(m_nContentEnd, nPos + (nMax - strHead.size()));
        const size_t nStop = static_cast<size_t>(std::find_if(pchData + nPos, pchData + nLimit, IsLineEnd) - pchData);
        strHead.append(pchData + nPos, nStop - nPos);
        // A line end inside the content is followed by a blank, or Next would have stopped there,
        // so the + 1 skips exactly that blank.
        nPos = nStop < nLimit ? nStop + LineEndLength(nStop) + 1 : nStop;
    }
    return strHead;
}

std::string CIcalLines::Keyword() const
{
    const std::string strHead = Head(g_nMaxName + g_nMaxKeyword + 16);
    const size_t nColon = strHead.find(':');
    if (nColon == std::string::npos)
        return "";
    size_t nStart = nColon + 1;
    size_t nStop = strHead.size();
    while (nStart < nStop && IsBlank(strHead[nStart]))
        ++nStart;
    while (nStop > nStart && IsBlank(strHead[nStop - 1]))
        --nStop;
    std::string strKeyword;
    for (size_t i = nStart; i < nStop && strKeyword.size() < g_nMaxKeyword; ++i)
        strKeyword += Upper(strHead[i]);
    return strKeyword;
}

CIcalLine CIcalLines::Unfold() const
{
    std::string strText;
    std::vector<size_t> folds;
    strText.reserve(m_nContentEnd - m_nBegin);
    const char* pchData = m_strData.data();
    for (size_t nPos = m_nBegin; nPos < m_nContentEnd;) {
        const char* pchStop = std::find_if(pchData + nPos, pchData + m_nContentEnd, IsLineEnd);
        const size_t nStop = static_cast<size_t>(pchStop - pchData);
        strText.append(pchData + nPos, nStop - nPos);
        // Going on here would record a fold that does not exist.
        if (nStop == m_nContentEnd)
            break;
        nPos = nStop + LineEndLength(nStop) + 1;
        folds.push_back(strText.size());
    }
    return CIcalLine(std::move(strText), m_nLine, std::move(folds));
}
