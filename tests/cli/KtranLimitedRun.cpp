/*
 * Forks so that the limit can be set in the child alone, between fork and execve; it carries over
 * into ktran while the test process keeps its own. The child writes to two files in a scratch
 * folder, which the parent reads after waitpid has reported its end.
 */
#include "KtranLimitedRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

CRunResult RunKtranLimited(const std::vector<std::string>& args, const std::string& strWorkDir, int nResource,
                           rlim_t nLimit)
{
    CScratchDir capture;
    const std::string strOutPath = capture.Path() + "/stdout";
    const std::string strErrPath = capture.Path() + "/stderr";
    const std::string strProgram = KTRAN_EXE;
    std::vector<char*> argv{const_cast<char*>(strProgram.c_str())};
    for (const std::string& strArg : args)
        argv.push_back(const_cast<char*>(strArg.c_str()));
    argv.push_back(nullptr);

    // Everything is prepared before the fork: the child makes only calls
    // that are safe there, then runs ktran or exits with 127.
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int nIn = open("/dev/null", O_RDONLY);
        const int nOut = open(strOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nErr = open(strErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const struct rlimit limit = {nLimit, nLimit};
        // An ignored signal would stay ignored across execve, hence the reset of SIGXFSZ.
        // setrlimit comes last, so the steps before it run without the new limit.
        if (nIn < 0 || nOut < 0 || nErr < 0 || dup2(nIn, 0) < 0 || dup2(nOut, 1) < 0 || dup2(nErr, 2) < 0 ||
            chdir(strWorkDir.c_str()) != 0 || signal(SIGXFSZ, SIG_DFL) == SIG_ERR ||
            setrlimit(static_cast<__rlimit_resource_t>(nResource), &limit) != 0)
            _exit(127);
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    int nWait = 0;
    // A signal caught by the parent can interrupt the wait, so EINTR means wait again.
    while (waitpid(pid, &nWait, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    CRunResult result;
    result.nStatus = WIFEXITED(nWait) ? WEXITSTATUS(nWait) : -1;
    result.strOut = ReadFile(strOutPath);
    result.strErr = ReadFile(strErrPath);
    return result;
}
