// Runs the built ktran under a resource limit (setrlimit), for the failures
// only a limit brings about: a file that may grow no further, memory that
// runs out.
#ifndef KTRAN_TEST_CLI_KTRANLIMITEDRUN_H
#define KTRAN_TEST_CLI_KTRANLIMITEDRUN_H

#include <sys/resource.h>

#include <string>
#include <vector>

#include "KtranRun.h"

// Runs ktran with these arguments in strWorkDir, stdin from /dev/null, with
// the soft and hard limit of nResource (RLIMIT_FSIZE, RLIMIT_AS) set to
// nLimit. Signals keep their default actions, so a run that a signal ends
// has status -1.
CRunResult RunKtranLimited(const std::vector<std::string>& args, const std::string& strWorkDir, int nResource,
                           rlim_t nLimit);

#endif
