// What the end-to-end tests expect of a run, shared so that every table of
// cases checks stdout, stderr and the exit status alike.
#ifndef KTRAN_TEST_CLI_KTRANEXPECT_H
#define KTRAN_TEST_CLI_KTRANEXPECT_H

#include <string>
#include <vector>

#include "KtranRun.h"

// One run of ktran in the fixtures folder and all that it should write.
struct CRunCase {
    const char* pszName;
    std::vector<std::string> args;
    std::string strOut;
    std::string strErr;
};

// Runs each case and expects exactly its stdout and stderr, and status 0.
void ExpectEachRunAsWritten(const std::vector<CRunCase>& cases);

// Expects a refused run: nothing on stdout, the one line "ktran: strError"
// on stderr, and status 2.
void ExpectRefusal(const CRunResult& result, const std::string& strError);

// Writes strData to strFile in a fresh scratch folder and walks it there,
// leaving the reader to the file's extension.
CRunResult WalkScratchFile(const std::string& strFile, const std::string& strData,
                           const std::vector<std::string>& extraArgs = {});

#endif
