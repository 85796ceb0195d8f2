// The engine's log as the fuzzer sees it: every message is formatted (so
// that a bad format or argument shows under the sanitizers) and the
// level-1 messages, the failures, are kept for comparison with the model.
#ifndef KTRAN_FUZZ_FUZZLOG_H
#define KTRAN_FUZZ_FUZZLOG_H

#include <string>

// Switches logging on with the capturing hook.
void StartLogCapture();
// Switches it off again.
void StopLogCapture();
// Forgets what was logged so far.
void ClearLog();
// Fails the run unless the failures logged since ClearLog are exactly the
// one message given (none when it is empty), and logging is still on: the
// switch is the engine's, never the module's to leave changed.
void CheckLog(const std::string& strExpected, const char* pszAfter);

#endif
