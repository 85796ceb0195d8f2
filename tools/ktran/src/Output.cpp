#include "Output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdio_ext.h>
#include <system_error>
#include <vector>

#include "recordfiles/Error.h"
#include "recordfiles/Input.h"

namespace {

namespace fs = std::filesystem;

// The file of -o while its temporary file stands in for it as stdout.
struct CPendingFile {
    std::string strTarget;      // the file the temporary one replaces
    std::string strFolder;      // the folder both are in
    std::string strTemporary;
    int nSavedStdout = -1;      // stdout as it was, or -1 when it was closed
    bool bOnStdout = false;     // the temporary file is still file descriptor 1
};

bool g_bRedirected = false;
std::string g_strShown;         // the name -o gave; empty for stdout
int g_nKeptErrno = 0;
CPendingFile g_pending;
bool g_bPending = false;

// What a signal handler may read: the temporary file's name, or null.
const char* volatile g_pszTemporary = nullptr;

// A run stopped by a signal leaves no temporary file either; the signal
// then does what it would have done.
void RemoveTemporaryOnSignal(int nSignal)
{
    const char* pszTemporary = g_pszTemporary;
    if (pszTemporary != nullptr)
        unlink(pszTemporary);
    signal(nSignal, SIG_DFL);
    raise(nSignal);
}

void CatchStoppingSignals()
{
    for (int nSignal : {SIGHUP, SIGINT, SIGTERM}) {
        struct sigaction old {};
        // A signal the caller ignores (nohup, a background job) stays ignored.
        if (sigaction(nSignal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = &RemoveTemporaryOnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(nSignal, &action, nullptr);
    }
}

// The message of a write to the output that failed with nErrno.
CKtranError WriteError(int nErrno)
{
    const std::string strWhere = g_strShown.empty() ? std::string("the output") : "'" + g_strShown + "'";
    return CKtranError("cannot write " + strWhere + ": " + std::strerror(nErrno != 0 ? nErrno : EIO));
}

// Puts stdout back on what it was before the temporary file; the temporary
// file's descriptor is closed on the way.
void RestoreStdout() noexcept
{
    if (!g_pending.bOnStdout)
        return;
    g_pending.bOnStdout = false;
    if (g_pending.nSavedStdout >= 0) {
        dup2(g_pending.nSavedStdout, STDOUT_FILENO);
        close(g_pending.nSavedStdout);
        g_pending.nSavedStdout = -1;
    } else {
        close(STDOUT_FILENO);
    }
}

void ForgetPending() noexcept
{
    g_pszTemporary = nullptr;
    g_bPending = false;
}

// A write failed: the temporary file, if any, goes, and the run fails.
[[noreturn]] void Fail(int nErrno)
{
    DiscardOutput();
    throw WriteError(nErrno);
}

// The mode a new file gets: what the umask leaves of rw-rw-rw-.
mode_t NewFileMode()
{
    const mode_t nMask = umask(0);
    umask(nMask);
    return 0666 & ~nMask;
}

// The regular file strPath stands for, through symbolic links; empty when
// it cannot be told, and then the file is written where it is. A link's
// target is checked by device and inode, since a link under /proc can name
// a file that no longer has that name.
std::string LinkTarget(const std::string& strPath, const struct stat& status)
{
    char* pszReal = realpath(strPath.c_str(), nullptr);
    if (pszReal == nullptr)
        return std::string();
    const std::string strReal = pszReal;
    std::free(pszReal);
    struct stat real {};
    if (stat(strReal.c_str(), &real) != 0 || real.st_dev != status.st_dev || real.st_ino != status.st_ino)
        return std::string();
    return strReal;
}

// The output written straight into the file, for what cannot be replaced by
// renaming: a device, a pipe, a link to nothing.
void OpenDirectly(const std::string& strPath)
{
    if (std::freopen(strPath.c_str(), "wb", stdout) == nullptr)
        throw CKtranError("cannot create '" + strPath + "': " + std::strerror(errno));
}

// Makes the temporary file beside strTarget, with the mode the file will
// have: an existing file's own (and its owner, where that may be given), a
// new one's from the umask. Returns its descriptor.
int CreateTemporary(const std::string& strShown, const std::string& strTarget, const struct stat* pExisting,
                    CPendingFile& pending)
{
    const fs::path target(strTarget);
    pending.strTarget = strTarget;
    pending.strFolder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    // Hidden, and short enough for any file system's limit on a name.
    const std::string strName = target.filename().string().substr(0, 200);
    std::string strTemplate = (fs::path(pending.strFolder) / ("." + strName + ".ktran-XXXXXX")).string();
    std::vector<char> name(strTemplate.begin(), strTemplate.end());
    name.push_back('\0');
    // A stopping signal between the file's creation and the handler
    // knowing its name would leave it behind: they wait until it is known.
    sigset_t stopping;
    sigset_t previous;
    sigemptyset(&stopping);
    for (int nSignal : {SIGHUP, SIGINT, SIGTERM})
        sigaddset(&stopping, nSignal);
    sigprocmask(SIG_BLOCK, &stopping, &previous);
    const int nFile = mkstemp(name.data());
    const int nCreateErrno = errno;
    if (nFile >= 0) {
        pending.strTemporary = name.data();
        g_pszTemporary = pending.strTemporary.c_str();
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (nFile < 0)
        throw CKtranError("cannot create '" + strShown + "': no new file can be made in '" + pending.strFolder +
                          "': " + std::strerror(nCreateErrno));
    mode_t nMode = NewFileMode();
    if (pExisting != nullptr) {
        nMode = pExisting->st_mode & 0777;
        // Only root may give a file away; anyone else keeps it as theirs.
        if ((pExisting->st_uid != geteuid() || pExisting->st_gid != getegid()) &&
            fchown(nFile, pExisting->st_uid, pExisting->st_gid) != 0) {
        }
    }
    if (fchmod(nFile, nMode) != 0) {
        const int nErrno = errno;
        close(nFile);
        unlink(name.data());
        g_pszTemporary = nullptr;
        throw CKtranError("cannot create '" + strShown + "': " + std::strerror(nErrno));
    }
    return nFile;
}

// Syncs the folder, so that the rename is on disk too. Some file systems
// cannot sync a folder; the file has been replaced all the same.
void SyncFolder(const std::string& strFolder)
{
    const int nFolder = open(strFolder.c_str(), O_RDONLY | O_DIRECTORY);
    if (nFolder < 0)
        return;
    fsync(nFolder);
    close(nFolder);
}

// The path as compared when a file does not exist: absolute, with the
// symbolic links of the part that exists resolved and "." and ".." gone.
fs::path NormalPath(const std::string& strPath)
{
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::absolute(strPath, error), error);
    if (error)
        path = fs::absolute(strPath, error).lexically_normal();
    return path;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

} // namespace

void RedirectOutput(const std::string& strPath)
{
    if (strPath.empty() || strPath == "-" || g_bRedirected)
        return;
    g_bRedirected = true;
    g_strShown = strPath;

    struct stat status {};
    struct stat link {};
    const bool bExists = stat(strPath.c_str(), &status) == 0;
    std::string strTarget = strPath;
    if (bExists && S_ISREG(status.st_mode) && lstat(strPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        strTarget = LinkTarget(strPath, status);
    // A device, a pipe, a link to nothing.
    if ((bExists && !S_ISREG(status.st_mode)) || (!bExists && lstat(strPath.c_str(), &link) == 0) ||
        strTarget.empty()) {
        OpenDirectly(strPath);
        return;
    }

    CatchStoppingSignals();
    const int nFile = CreateTemporary(strPath, strTarget, bExists ? &status : nullptr, g_pending);
    g_bPending = true;
    // A write beyond the file size limit then fails like a full disk, instead
    // of killing the run with its temporary file left behind.
    signal(SIGXFSZ, SIG_IGN);
    std::fflush(stdout);
    g_pending.nSavedStdout = dup(STDOUT_FILENO);   // -1 when stdout was closed
    if (nFile != STDOUT_FILENO) {
        if (dup2(nFile, STDOUT_FILENO) < 0) {
            const int nErrno = errno;
            close(nFile);
            if (g_pending.nSavedStdout >= 0)
                close(g_pending.nSavedStdout);
            g_pending.nSavedStdout = -1;
            unlink(g_pending.strTemporary.c_str());
            ForgetPending();
            throw CKtranError("cannot create '" + strPath + "': " + std::strerror(nErrno));
        }
        close(nFile);
    }
    g_pending.bOnStdout = true;
}

void WriteStdout(const std::string& strText)
{
    if (!strText.empty() && std::fwrite(strText.data(), 1, strText.size(), stdout) != strText.size())
        throw WriteError(errno);
}

void KeepOutputFailure(int nErrno) noexcept
{
    if (g_nKeptErrno == 0)
        g_nKeptErrno = nErrno != 0 ? nErrno : EIO;
}

void FinishOutput()
{
    if (g_nKeptErrno != 0) {
        const int nErrno = g_nKeptErrno;
        g_nKeptErrno = 0;
        Fail(nErrno);
    }
    // A full disk or a closed pipe often shows only here, once the buffer
    // is written out.
    if (std::fflush(stdout) != 0)
        Fail(errno);
    if (std::ferror(stdout) != 0)
        Fail(EIO);
    if (!g_bPending)
        return;
    if (fsync(STDOUT_FILENO) != 0)
        Fail(errno);
    // Closing the temporary file's last descriptor is the file system's last
    // chance to say that the data did not fit.
    g_pending.bOnStdout = false;
    const int nClosed = close(STDOUT_FILENO);
    const int nCloseErrno = errno;
    if (g_pending.nSavedStdout >= 0) {
        dup2(g_pending.nSavedStdout, STDOUT_FILENO);
        close(g_pending.nSavedStdout);
        g_pending.nSavedStdout = -1;
    }
    if (nClosed != 0)
        Fail(nCloseErrno);
    if (std::rename(g_pending.strTemporary.c_str(), g_pending.strTarget.c_str()) != 0) {
        const int nErrno = errno;
        DiscardOutput();
        throw CKtranError("cannot replace '" + g_strShown + "': " + std::strerror(nErrno));
    }
    ForgetPending();
    SyncFolder(g_pending.strFolder);
}

void DiscardOutput() noexcept
{
    if (!g_bPending)
        return;
    // What is still buffered belongs to the temporary file; it must not
    // reach stdout once that is back.
    __fpurge(stdout);
    std::clearerr(stdout);
    RestoreStdout();
    unlink(g_pending.strTemporary.c_str());
    ForgetPending();
}

bool OutputIsInput(const std::string& strOutput, const std::string& strInput)
{
    if (strOutput.empty() || strOutput == "-" || strInput.empty() || IsStdin(strInput))
        return false;
    struct stat output {};
    struct stat input {};
    const bool bOutputExists = stat(strOutput.c_str(), &output) == 0;
    if (bOutputExists && !S_ISREG(output.st_mode))
        return false;
    if (stat(strInput.c_str(), &input) == 0 && S_ISDIR(input.st_mode)) {
        // A file in a folder that is read as one data set would be read too.
        struct stat folder {};
        const fs::path parent = NormalPath(strOutput).parent_path();
        return stat(parent.c_str(), &folder) == 0 && SameFile(folder, input);
    }
    if (bOutputExists && stat(strInput.c_str(), &input) == 0)
        return SameFile(output, input);
    return NormalPath(strOutput) == NormalPath(strInput);
}
