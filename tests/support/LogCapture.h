// Captures what the module writes through the logging hook.
#ifndef KTRAN_TEST_LOGCAPTURE_H
#define KTRAN_TEST_LOGCAPTURE_H

#include <string>
#include <vector>

struct LogEntry {
    int nLevel;
    std::string strText;   // the format expanded with its arguments
    std::string strFormat; // the format as passed
};

// While alive, installs a hook that records every call and switches logging
// on (or off, with bEnable false). Restores the previous hook and switch.
class LogCapture {
public:
    explicit LogCapture(bool bEnable = true);
    ~LogCapture();

    const std::vector<LogEntry>& Entries() const;
    // Expanded texts, of one level or of all (level 0).
    std::vector<std::string> Texts(int nLevel = 0) const;
    // All expanded texts of a level run together.
    std::string Joined(int nLevel = 0) const;
    void Clear();

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

private:
    int m_bOldEnable;
    void (*m_pfnOld)(int, const char*, ...);
};

#endif
