#include "KtranRun.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

// Both ends of a pseudo-terminal, closed with the object.
struct CPty {
    int nMaster = -1;
    int nSlave = -1;
    CPty()
    {
        if (openpty(&nMaster, &nSlave, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
    }
    ~CPty()
    {
        if (nMaster >= 0)
            close(nMaster);
        if (nSlave >= 0)
            close(nSlave);
    }
    // Everything the child wrote; the slave end must be closed first, so
    // that the read ends instead of waiting for more.
    std::string Drain()
    {
        close(nSlave);
        // Keeps the destructor from closing the same descriptor number a second time, when it may
        // already belong to another open file.
        nSlave = -1;
        std::string strText;
        char achBuffer[4096];
        ssize_t nRead = 0;
        while ((nRead = read(nMaster, achBuffer, sizeof achBuffer)) > 0)
            strText.append(achBuffer, static_cast<size_t>(nRead));
        return strText;   // ends with EIO once the terminal is drained
    }
};

// Owns the file actions of one spawn.
struct CSpawnActions {
    posix_spawn_file_actions_t actions;
    CSpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~CSpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

// Waits again when a signal interrupts waitpid (EINTR). A child that exits with 2 gives 2; one
// killed by a signal has no exit status and gives -1.
int WaitFor(pid_t pid)
{
    int nWait = 0;
    while (waitpid(pid, &nWait, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    return WIFEXITED(nWait) ? WEXITSTATUS(nWait) : -1;
}

// strStdoutPath: where stdout goes instead of a capture file (strOut then
// stays empty); empty for the capture file.
CRunResult Spawn(const std::string& strProgram, const std::vector<std::string>& args, const std::string& strWorkDir,
                 bool bStderrTerminal, const std::string& strStdinPath = "/dev/null",
                 const std::string& strStdoutPath = "")
{
    // Lives until Spawn returns, so the capture files are read before its destructor removes them.
    CScratchDir capture;
    const std::string strOutPath = capture.Path() + "/stdout";
    const std::string strErrPath = capture.Path() + "/stderr";

    // The pointers refer to the text of strProgram and args, which outlive the spawn; the closing
    // null marks the end of the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(strProgram.c_str()));
    for (const std::string& strArg : args)
        argv.push_back(const_cast<char*>(strArg.c_str()));
    argv.push_back(nullptr);

    CSpawnActions spawn;
    // The terminal is read only after ktran has exited, so what it writes
    // there must fit the terminal's buffer: progress lines and a summary do.
    std::unique_ptr<CPty> pPty(bStderrTerminal ? new CPty : nullptr);
    // The child carries out these actions in the order they are added, so a relative stdin or
    // stdout path is resolved in strWorkDir.
    posix_spawn_file_actions_addchdir_np(&spawn.actions, strWorkDir.c_str());
    posix_spawn_file_actions_addopen(&spawn.actions, 0, strStdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&spawn.actions, 1, strStdoutPath.empty() ? strOutPath.c_str() : strStdoutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (pPty)
        posix_spawn_file_actions_adddup2(&spawn.actions, pPty->nSlave, 2);
    else
        posix_spawn_file_actions_addopen(&spawn.actions, 2, strErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    pid_t pid = 0;
    // posix_spawn returns an error number instead of -1, so anything but 0 is a failure.
    if (posix_spawn(&pid, strProgram.c_str(), &spawn.actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + strProgram);
    CRunResult result;
    result.nStatus = WaitFor(pid);
    // When strStdoutPath is given, no capture file is created, and ReadFile turns the missing file
    // into an empty string.
    result.strOut = ReadFile(strOutPath);
    result.strErr = pPty ? pPty->Drain() : ReadFile(strErrPath);
    return result;
}

} // namespace

CRunResult RunKtran(const std::vector<std::string>& args, const std::string& strWorkDir, bool bStderrTerminal)
{
    return Spawn(KTRAN_EXE, args, strWorkDir.empty() ? FixturesDir() : strWorkDir, bStderrTerminal);
}

CRunResult RunKtranWithStdin(const std::vector<std::string>& args, const std::string& strStdinPath,
                             const std::string& strWorkDir)
{
    return Spawn(KTRAN_EXE, args, strWorkDir, false, strStdinPath);
}

CRunResult RunKtranWithStdout(const std::string& strStdoutPath, const std::vector<std::string>& args,
                              const std::string& strWorkDir)
{
    return Spawn(KTRAN_EXE, args, strWorkDir, false, "/dev/null", strStdoutPath);
}

CRunResult RunProgram(const std::string& strProgram, const std::vector<std::string>& args,
                      const std::string& strWorkDir)
{
    return Spawn(strProgram, args, strWorkDir, false);
}

std::string FixturesDir() { return KTRAN_FIXTURES_DIR; }
std::string ExamplesDir() { return KTRAN_EXAMPLES_DIR; }

std::string ReadFile(const std::string& strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
