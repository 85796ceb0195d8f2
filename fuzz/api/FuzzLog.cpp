/*
 * Hooks the engine's log, formats every message and gathers the level-1 texts in one global list,
 * which CheckLog compares with the model's single expected message.
 */
#include "FuzzLog.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "FuzzCheck.h"
#include "kvUtil.h"

namespace {

std::vector<std::string> g_failures;

void Capture(int nLevel, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    // The measuring pass uses up args, so the second vsnprintf needs its own copy.
    va_list again;
    va_copy(again, args);
    const int nLength = std::vsnprintf(nullptr, 0, pszFormat, args);
    va_end(args);
    std::string strText(nLength > 0 ? static_cast<std::size_t>(nLength) : 0, '\0');
    // The + 1 leaves room for the terminator; without it the last character would be cut off.
    if (nLength > 0)
        std::vsnprintf(&strText[0], strText.size() + 1, pszFormat, again);
    va_end(again);
    if (nLevel == 1)
        g_failures.push_back(strText);
}

}  // namespace

void StartLogCapture()
{
    g_failures.clear();
    g_pfnLog = Capture;
    g_bEnableLog = 1;
}

void StopLogCapture()
{
    // Switched off before the hook is cleared, the reverse of StartLogCapture, so logging is never
    // on with a null hook.
    g_bEnableLog = 0;
    g_pfnLog = nullptr;
    g_failures.clear();
}

void ClearLog()
{
    g_failures.clear();
}

void CheckLog(const std::string& strExpected, const char* pszAfter)
{
    FUZZ_CHECK(g_bEnableLog == 1, "%s left the log switch at %d", pszAfter, g_bEnableLog);
    // The list's size decides, so a logged empty text or a repeat of the right message fails too.
    const bool bAsExpected = strExpected.empty() ? g_failures.empty()
                                                 : (g_failures.size() == 1 && g_failures[0] == strExpected);
    FUZZ_CHECK(bAsExpected, "%s logged %zu failures (first: '%s'), model: '%s'", pszAfter, g_failures.size(),
               g_failures.empty() ? "" : g_failures[0].c_str(), strExpected.c_str());
}
