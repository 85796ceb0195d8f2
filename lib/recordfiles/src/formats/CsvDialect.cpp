#include "formats/CsvDialect.h"

#include <cstring>

namespace {

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

} // namespace

bool CDelimiterCount::Add(const char* pch, size_t nLength)
{
    for (size_t i = 0; i < nLength && !m_bEnded; ++i) {
        const char ch = pch[i];
        if (ch == '"')
            m_bQuoted = !m_bQuoted;
        else if (m_bQuoted)
            continue;
        else if (ch == '\n' || ch == '\r')
            m_bEnded = true;
        else if (ch == ',')
            ++m_nComma;
        else if (ch == ';')
            ++m_nSemicolon;
        else if (ch == '\t')
            ++m_nTab;
    }
    return m_bEnded;
}

char CDelimiterCount::Delimiter() const
{
    if (m_nSemicolon > m_nComma && m_nSemicolon >= m_nTab)
        return ';';
    if (m_nTab > m_nComma && m_nTab > m_nSemicolon)
        return '\t';
    return ',';
}

char DetectDelimiter(const std::string& strData)
{
    CDelimiterCount count;
    count.Add(strData.data(), strData.size());
    return count.Delimiter();
}

void DropTrailingBlankLines(std::string& strData)
{
    // What the filter passes on of a whole text is a beginning of it.
    size_t nKept = 0;
    CTrailingBlankFilter filter([&](const char*, size_t nLength) { nKept += nLength; });
    filter.Add(strData.data(), strData.size());
    filter.Finish();
    strData.resize(nKept);
}

// Of the blanks at the end, those up to their first line end always stay:
// the last line with text keeps its end. Those after it are blank lines, to
// be passed on only if text follows them.
void CTrailingBlankFilter::Add(const char* pch, size_t nLength)
{
    if (nLength == 0)
        return;
    size_t nText = nLength;
    while (nText > 0 && IsBlank(pch[nText - 1]))
        --nText;
    if (nText > 0) {
        PassOn(m_strHeld.data(), m_strHeld.size());
        m_strHeld.clear();
        m_bPastLineEnd = false;
        PassOn(pch, nText);
    }
    AddBlanks(pch + nText, nLength - nText);
}

void CTrailingBlankFilter::AddBlanks(const char* pch, size_t nLength)
{
    if (m_bPastLineEnd) {
        m_strHeld.append(pch, nLength);
        return;
    }
    const char* pchEnd = static_cast<const char*>(std::memchr(pch, '\n', nLength));
    if (pchEnd == nullptr) {
        PassOn(pch, nLength);
        return;
    }
    const size_t nKept = static_cast<size_t>(pchEnd - pch) + 1;
    PassOn(pch, nKept);
    m_bPastLineEnd = true;
    m_strHeld.assign(pch + nKept, nLength - nKept);
}
