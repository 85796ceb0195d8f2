/*
 * Collects the database's log output per thread. BeginModuleCall empties the failure text and the
 * last-error code, CaptureLog then gathers what the call logs, and CapturedMessages returns it.
 * Dump output goes instead to the innermost live CDumpCapture of the thread.
 */
#include "ModuleLog.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "kvUtil.h"

namespace {

constexpr int g_nLevelFailure = 1;
constexpr int g_nLevelDump = 4;

// Per thread, since pairing runs without the interpreter lock and the
// last-error code the messages go with is per thread too.
thread_local std::string t_strMessages;
thread_local std::string* t_pstrDump = nullptr;

std::string Format(const char* pszFormat, va_list args)
{
    va_list copy;
    // Measuring uses up an argument list, so it works on a copy and leaves args for the real
    // write.
    va_copy(copy, args);
    const int nNeeded = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    if (nNeeded <= 0)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(nNeeded) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), pszFormat, args);
    return std::string(buffer.data(), static_cast<size_t>(nNeeded));
}

void CaptureLog(int nLevel, const char* pszFormat, ...)
{
    // Dump text with no capture waiting is dropped before the cost of formatting.
    if (pszFormat == nullptr || (nLevel == g_nLevelDump && t_pstrDump == nullptr))
        return;
    va_list args;
    va_start(args, pszFormat);
    const std::string strText = Format(pszFormat, args);
    va_end(args);
    if (nLevel == g_nLevelDump) {
        *t_pstrDump += strText;
    } else if (nLevel == g_nLevelFailure) {
        // Not every message ends its line.
        if (!t_strMessages.empty() && t_strMessages.back() != '\n')
            t_strMessages += '\n';
        t_strMessages += strText;
    }
}

} // namespace

void InstallLogCapture()
{
    g_pfnLog = &CaptureLog;
    g_bEnableLog = 1;
}

void BeginModuleCall()
{
    t_strMessages.clear();
    SetLastKestError(0);
}

std::string CapturedMessages()
{
    // Works on a copy, so a second call returns the same text.
    std::string strText = t_strMessages;
    while (!strText.empty() && strText.back() == '\n')
        strText.pop_back();
    return strText;
}

CDumpCapture::CDumpCapture() : m_pstrOuter(t_pstrDump)
{
    t_pstrDump = &m_strText;
}

CDumpCapture::~CDumpCapture()
{
    // Captures nest and must end in reverse order on the thread that began them.
    t_pstrDump = m_pstrOuter;
}
