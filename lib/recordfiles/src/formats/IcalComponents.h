// The components of an iCalendar file (VEVENT, VTODO, VTIMEZONE, ...), cut
// out of their calendars by their BEGIN and END lines, so that each is read
// on its own and one that is broken costs only itself. Components nested
// deeper than calendar programs nest them are refused before anything reads
// them: every reader behind this one may then count on a few levels.
#ifndef RECORDFILES_FORMATS_ICALCOMPONENTS_H
#define RECORDFILES_FORMATS_ICALCOMPONENTS_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// VCALENDAR, VEVENT, VALARM and a location inside the alarm (RFC 9074) is
// the deepest real calendars go; this leaves room for twice that.
constexpr size_t g_nMaxIcalNesting = 8;

// Which components are open at a line, by one rule for the whole format:
// BEGIN opens a component; END:X closes the innermost open X and whatever
// was opened inside it; an END that matches nothing open changes nothing.
class CIcalNesting {
public:
    struct COpen {
        std::string strKind;   // "VEVENT"
        long nLine = 0;        // its BEGIN line
        size_t nBegin = 0;     // its BEGIN line's first byte
    };

    void Open(COpen open) { m_open.push_back(std::move(open)); }
    // The depth of the component END:strKind closes (0 for the outermost),
    // or npos when nothing open matches.
    size_t Find(const std::string& strKind) const;
    // Closes everything from depth nDepth in.
    void CloseFrom(size_t nDepth) { m_open.resize(nDepth); }

    size_t Depth() const { return m_open.size(); }
    const COpen& At(size_t nDepth) const { return m_open[nDepth]; }

private:
    std::vector<COpen> m_open;
};

// One component of a calendar, as bytes of the file.
struct CIcalComponentText {
    std::string strKind;    // upper case: "VEVENT"
    long nLine = 0;         // its BEGIN line
    size_t nBegin = 0;      // its BEGIN line's first byte
    size_t nEnd = 0;        // past its END line, or where it was cut off
    std::string strFault;   // why it cannot be read ("path:line:col: ..."), or empty
};

using CIcalComponentHandler = std::function<void(const CIcalComponentText&)>;

// Hands each component that a calendar of strData (the contents of strPath)
// holds directly to onComponent, in file order; a component found outside
// any VCALENDAR is handed on as if it were inside one. A component cut off
// by the start of the next one, by the end of its calendar or by the end of
// the file comes with a fault. Gives the warnings about the calendars
// themselves (one not closed). Throws CKtranError for components nested
// deeper than g_nMaxIcalNesting, and at the end for a file without a
// VCALENDAR, each after handing on what came before: a reader that must not
// act on a file it then refuses splits it once before it reads.
std::vector<std::string> SplitIcalComponents(const std::string& strPath, const std::string& strData,
                                             const CIcalComponentHandler& onComponent);

#endif
