// The module's messages, caught for the Python caller. A failing operation
// logs why before it returns KRC_ERROR; the binding keeps that text for the
// exception it raises. Dumps, which the module writes line by line to the
// same hook, are collected into a string while one is being made.
#ifndef KTRANDB_PY_MODULELOG_H
#define KTRANDB_PY_MODULELOG_H

#include <string>

// Points the module's logging hook at the capture and switches logging on.
void InstallLogCapture();

// Starts one call into the module on this thread: forgets the messages and
// the last-error code of earlier calls, so that a failure reports its own.
void BeginModuleCall();

// The failure messages logged on this thread since BeginModuleCall, one per
// line, without the final line break.
std::string CapturedMessages();

// Collects the dump lines logged on this thread while alive.
class CDumpCapture {
public:
    CDumpCapture();
    ~CDumpCapture();
    CDumpCapture(const CDumpCapture&) = delete;
    CDumpCapture& operator=(const CDumpCapture&) = delete;

    const std::string& Text() const { return m_strText; }

private:
    std::string m_strText;
    std::string* m_pstrOuter;
};

#endif
