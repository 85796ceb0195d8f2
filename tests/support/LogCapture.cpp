/*
 * Redirects the global logging hook into a list and gives the messages back filtered by level. The
 * hook is a plain function without an object, so the list is shared by the whole process. Captures
 * must therefore not be nested: an inner one empties the list when it starts and again when it
 * ends.
 */
#include "LogCapture.h"

#include <cstdarg>
#include <cstdio>

#include "kvUtil.h"

namespace {

std::vector<LogEntry>& Captured()
{
    static std::vector<LogEntry> entries;
    return entries;
}

void CaptureHook(int nLevel, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    va_list copy;
    va_copy(copy, args);
    // Measures first, on a copy, because a va_list cannot be read twice. For "ab" this gives 2,
    // and the second pass writes 3 bytes with the terminator. A negative result leaves the text
    // empty.
    int n = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(&text[0], static_cast<size_t>(n) + 1, pszFormat, args);
    va_end(args);
    Captured().push_back(LogEntry{nLevel, text, pszFormat});
}

}  // namespace

LogCapture::LogCapture(bool bEnable) : m_bOldEnable(g_bEnableLog), m_pfnOld(g_pfnLog)
{
    Captured().clear();
    g_pfnLog = &CaptureHook;
    g_bEnableLog = bEnable ? 1 : 0;
}

LogCapture::~LogCapture()
{
    g_pfnLog = m_pfnOld;
    g_bEnableLog = m_bOldEnable;
    Captured().clear();
}

const std::vector<LogEntry>& LogCapture::Entries() const { return Captured(); }

std::vector<std::string> LogCapture::Texts(int nLevel) const
{
    std::vector<std::string> out;
    for (const LogEntry& e : Captured())
        if (nLevel == 0 || e.nLevel == nLevel)
            out.push_back(e.strText);
    return out;
}

std::string LogCapture::Joined(int nLevel) const
{
    std::string out;
    for (const std::string& s : Texts(nLevel))
        out += s;
    return out;
}

void LogCapture::Clear() { Captured().clear(); }
