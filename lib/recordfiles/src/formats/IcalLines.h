// The content lines of an iCalendar text, as calendar programs write them.
// A line ends at CR LF, at LF, at a lone CR (old Mac exports) or at CR CR
// LF (one phone exporter's); each such end counts as one line of the file.
// A line that starts with a blank or a tab continues the line before it
// (folding): the line end and that one blank are dropped. The text is walked
// in one pass, and only the lines a reader asks for are unfolded, so that
// neither a long line nor a long file costs more than its length.
#ifndef RECORDFILES_FORMATS_ICALLINES_H
#define RECORDFILES_FORMATS_ICALLINES_H

#include <cstddef>
#include <string>
#include <vector>

// One content line, unfolded, that can tell where each of its bytes stands
// in the file.
class CIcalLine {
public:
    CIcalLine(std::string strText, long nLine, std::vector<size_t> folds);

    const std::string& Text() const { return m_strText; }
    long Line() const { return m_nLine; }

    // The file's line and column (1-based, in bytes) of byte nOffset of the
    // text; the end of the text for an offset past it.
    void Place(size_t nOffset, long& nLine, long& nColumn) const;

    // Where the value starts: just past the first ':' outside double
    // quotes (a parameter may quote one); npos when there is none.
    size_t ValueOffset() const;

    // Where parameter nIndex (0 for the first) starts, just past its ';';
    // npos when the line has no more parameters than that.
    size_t ParameterOffset(size_t nIndex) const;

private:
    std::string m_strText;
    long m_nLine;                  // the line it starts on
    std::vector<size_t> m_folds;   // where the text of each continuation line starts
};

// Walks the content lines of bytes [nBegin, nEnd) of strData, the first of
// which is on line nFirstLine of the file. strData must outlive the walk.
class CIcalLines {
public:
    CIcalLines(const std::string& strData, size_t nBegin, size_t nEnd, long nFirstLine);
    // The whole text; a UTF-8 byte order mark in front is passed over.
    explicit CIcalLines(const std::string& strData);

    // Moves to the next content line; false at the end.
    bool Next();

    // The current line's name, upper-cased ("DTSTART" of
    // "DTSTART;TZID=x:..."): what comes before its first ';' or ':'. Empty
    // for a line without either, and for names longer than any name of the
    // format.
    const std::string& Name() const { return m_strName; }

    // What a BEGIN or END line names, upper-cased and without blanks
    // around it ("VEVENT"); long names are cut short.
    std::string Keyword() const;

    long Line() const { return m_nLine; }
    size_t Begin() const { return m_nBegin; }   // the line's first byte
    size_t End() const { return m_nNext; }      // where the next line begins

    // The current line unfolded.
    CIcalLine Unfold() const;

private:
    // The first line end at or after nPos (its offset, or m_nEnd), and its
    // length in nLength (0 at m_nEnd).
    size_t FindLineEnd(size_t nPos, size_t& nLength);
    // The length of the line end at nPos, which is a CR or LF.
    size_t LineEndLength(size_t nPos) const;
    // Up to nMax bytes of the current line from its start, unfolded.
    std::string Head(size_t nMax) const;

    const std::string& m_strData;
    size_t m_nEnd;
    size_t m_nNext;          // the next line's first byte
    long m_nNextLine;        // and its line number
    size_t m_nNextLf;        // the next LF at or after the scan (npos: not looked for yet)
    size_t m_nNextCr;        // the same for CR
    size_t m_nBegin = 0;     // the current line
    size_t m_nContentEnd = 0;   // where its last line end starts
    long m_nLine = 0;
    std::string m_strName;
};

#endif
