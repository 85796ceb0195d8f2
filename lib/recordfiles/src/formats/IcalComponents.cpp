/*
 * Cuts calendar text into its outermost components below VCALENDAR and hands each to a handler as
 * a byte range with its kind and starting line. One pass over the lines keeps a stack of open
 * components, and m_nTop marks the one being cut out; whatever nests deeper stays inside its
 * range. A component whose END is missing is still handed on, with an error text, and ends where
 * the next structure or the end of the text shows it must. Unclosed calendars only add a warning
 * to the returned list.
 */
#include "formats/IcalComponents.h"

#include "formats/IcalLines.h"
#include "recordfiles/Error.h"
#include "recordfiles/Values.h"

size_t CIcalNesting::Find(const std::string& strKind) const
{
    // Searches from the innermost component outwards, so an END closes the nearest one of its
    // kind. nDepth stays one above the index because a size_t cannot count below 0.
    for (size_t nDepth = m_open.size(); nDepth > 0; --nDepth)
        if (m_open[nDepth - 1].strKind == strKind)
            return nDepth - 1;
    return std::string::npos;
}

namespace {

constexpr size_t g_nNone = std::string::npos;

// What only a calendar holds: one of these starting inside another
// component means that the other one was never closed.
bool IsCalendarLevel(const std::string& strKind)
{
    // Kinds not listed here, such as VALARM, may nest, so their BEGIN does not cut off the
    // component around them.
    for (const char* pszKind : {"VEVENT", "VTODO", "VJOURNAL", "VFREEBUSY", "VTIMEZONE", "VAVAILABILITY"})
        if (strKind == pszKind)
            return true;
    return false;
}

std::string NotClosed(const std::string& strPath, const CIcalNesting::COpen& open)
{
    return Where(strPath, open.nLine, 1) + "the " + open.strKind + " that starts here has no END:" + open.strKind;
}

class CSplitter {
public:
    CSplitter(const std::string& strPath, const std::string& strData, const CIcalComponentHandler& onComponent)
        : m_strPath(strPath), m_lines(strData), m_nSize(strData.size()), m_onComponent(onComponent)
    {
    }

    std::vector<std::string> Split()
    {
        while (m_lines.Next()) {
            if (m_lines.Name() == "BEGIN")
                Begin(m_lines.Keyword());
            else if (m_lines.Name() == "END")
                End(m_lines.Keyword());
        }
        if (m_nTop != g_nNone)
            CutOff(m_nSize);
        CheckCalendarClosed();
        // Known only after the last line, so the handler may already have received components when
        // this throws.
        if (!m_bCalendar)
            throw CKtranError(Where(m_strPath, 1, 1) + "expected an iCalendar file (BEGIN:VCALENDAR), got none");
        return m_warnings;
    }

private:
    void Begin(const std::string& strKind)
    {
        if (strKind == "VCALENDAR") {
            // Calendars follow one another; one that starts inside another
            // closes it.
            if (m_nTop != g_nNone)
                CutOff(m_lines.Begin());
            CheckCalendarClosed();
            m_nesting.CloseFrom(0);
            m_bCalendar = true;
        } else if (m_nTop != g_nNone && IsCalendarLevel(strKind)) {
            CutOff(m_lines.Begin());
        }
        // Checked after the cut-offs above, so components they closed no longer count towards the
        // depth.
        if (m_nesting.Depth() >= g_nMaxIcalNesting)
            throw CKtranError(Where(m_strPath, m_lines.Line(), 1) + "expected components nested at most " +
                              std::to_string(g_nMaxIcalNesting) + " deep, got BEGIN:" + ShownCell(strKind) + " at depth " +
                              std::to_string(g_nMaxIcalNesting + 1));
        // Must come before Open: the current depth is the index the new component is about to get,
        // 1 for a VEVENT directly inside a VCALENDAR.
        if (m_nTop == g_nNone && strKind != "VCALENDAR")
            m_nTop = m_nesting.Depth();
        m_nesting.Open({strKind, m_lines.Line(), m_lines.Begin()});
    }

    void End(const std::string& strKind)
    {
        const size_t nDepth = m_nesting.Find(strKind);
        if (nDepth == g_nNone)
            return;
        // The END belongs to something around the component being cut out: with a VEVENT open at
        // depth 1, END:VCALENDAR finds depth 0, so the VEVENT stops just before this line.
        if (m_nTop != g_nNone && nDepth < m_nTop) {
            CutOff(m_lines.Begin());
        } else if (m_nTop != g_nNone && nDepth == m_nTop) {
            const CIcalNesting::COpen& top = m_nesting.At(m_nTop);
            m_onComponent(CIcalComponentText{top.strKind, top.nLine, top.nBegin, m_lines.End(), ""});
            m_nTop = g_nNone;
        }
        // Also drops anything still open deeper, such as a VALARM without its END when END:VEVENT
        // arrives.
        m_nesting.CloseFrom(nDepth);
    }

    // The component being cut out ends at nEnd without its END line.
    void CutOff(size_t nEnd)
    {
        // top refers into the nesting, so the handler is called before CloseFrom removes that
        // entry.
        const CIcalNesting::COpen& top = m_nesting.At(m_nTop);
        m_onComponent(CIcalComponentText{top.strKind, top.nLine, top.nBegin, nEnd, NotClosed(m_strPath, top)});
        m_nesting.CloseFrom(m_nTop);
        m_nTop = g_nNone;
    }

    void CheckCalendarClosed()
    {
        if (m_nesting.Depth() > 0 && m_nesting.At(0).strKind == "VCALENDAR")
            m_warnings.push_back(NotClosed(m_strPath, m_nesting.At(0)) + " (the file may have been cut short)");
    }

    const std::string& m_strPath;
    CIcalLines m_lines;
    size_t m_nSize;
    const CIcalComponentHandler& m_onComponent;
    CIcalNesting m_nesting;
    size_t m_nTop = g_nNone;   // the depth of the component being cut out, if any
    bool m_bCalendar = false;
    std::vector<std::string> m_warnings;
};

} // namespace

std::vector<std::string> SplitIcalComponents(const std::string& strPath, const std::string& strData,
                                             const CIcalComponentHandler& onComponent)
{
    return CSplitter(strPath, strData, onComponent).Split();
}
