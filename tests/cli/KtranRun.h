// Runs the built ktran as a user would, and keeps what it wrote to stdout
// and to stderr apart, with its exit status.
#ifndef KTRAN_TEST_CLI_KTRANRUN_H
#define KTRAN_TEST_CLI_KTRANRUN_H

#include <string>
#include <vector>

#include "ScratchDir.h"

struct CRunResult {
    std::string strOut;
    std::string strErr;
    int nStatus = -1;   // the exit status, or -1 when ktran did not exit normally
};

// Runs ktran with these arguments in strWorkDir (the fixtures folder when
// empty), stdin from /dev/null. With bStderrTerminal, stderr is a
// pseudo-terminal instead of a file.
CRunResult RunKtran(const std::vector<std::string>& args, const std::string& strWorkDir = "",
                    bool bStderrTerminal = false);

// Runs ktran in strWorkDir with stdin read from a file (give its full path).
CRunResult RunKtranWithStdin(const std::vector<std::string>& args, const std::string& strStdinPath,
                             const std::string& strWorkDir);

// Runs ktran with its stdout on strStdoutPath (a device such as /dev/full)
// instead of a capture file; strOut stays empty.
CRunResult RunKtranWithStdout(const std::string& strStdoutPath, const std::vector<std::string>& args,
                              const std::string& strWorkDir);

// Runs any program the same way (stderr a file).
CRunResult RunProgram(const std::string& strProgram, const std::vector<std::string>& args,
                      const std::string& strWorkDir);

std::string FixturesDir();
std::string ExamplesDir();
std::string ReadFile(const std::string& strPath);

#endif
