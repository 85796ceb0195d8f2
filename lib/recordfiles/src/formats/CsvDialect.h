// What CSV files look like in practice, beyond RFC 4180: another delimiter,
// and blank lines left at the end by editors.
#ifndef RECORDFILES_FORMATS_CSVDIALECT_H
#define RECORDFILES_FORMATS_CSVDIALECT_H

#include <cstddef>
#include <functional>
#include <string>

// The delimiter of the header line: whichever of comma, semicolon and tab
// occurs most often outside quotes (comma on a tie or when none occurs).
char DetectDelimiter(const std::string& strData);

// DetectDelimiter for text that arrives in pieces: the candidates are
// counted piece by piece, so that a header that spans pieces is scanned once.
class CDelimiterCount {
public:
    // Counts the piece; true once the header line has ended (in this piece
    // or an earlier one), when later pieces can no longer change the answer.
    bool Add(const char* pch, size_t nLength);
    // The delimiter of what was added, as DetectDelimiter gives it.
    char Delimiter() const;

private:
    size_t m_nComma = 0;
    size_t m_nSemicolon = 0;
    size_t m_nTab = 0;
    bool m_bQuoted = false;
    bool m_bEnded = false;
};

// The data without the lines at its end that hold only blanks and tabs.
void DropTrailingBlankLines(std::string& strData);

// DropTrailingBlankLines for text that arrives in pieces. What it passes on
// to the sink is, in all, exactly what DropTrailingBlankLines leaves of the
// whole text. Only the blank lines at the current end are held back, until
// text after them or the end of the input decides on them.
class CTrailingBlankFilter {
public:
    using Sink = std::function<void(const char* pch, size_t nLength)>;
    explicit CTrailingBlankFilter(Sink sink) : m_sink(std::move(sink)) {}

    void Add(const char* pch, size_t nLength);
    // The end of the input: the lines held back are dropped.
    void Finish() { m_strHeld.clear(); }

private:
    void PassOn(const char* pch, size_t nLength)
    {
        if (nLength > 0)
            m_sink(pch, nLength);
    }
    void AddBlanks(const char* pch, size_t nLength);

    Sink m_sink;
    bool m_bPastLineEnd = false;   // the blanks at the end already hold a line end
    std::string m_strHeld;         // the blanks after that line end
};

#endif
