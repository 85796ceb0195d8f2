// -o FILE: the file takes the output of a run that succeeded, all of it at
// once; a run that fails, a full disk among the causes, leaves the file as
// it was and nothing beside it; and a file the run reads is never its output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "KtranLimitedRun.h"
#include "KtranRun.h"

extern char** environ;

namespace {

constexpr const char* g_pszSchema = R"({"application_type": 1, "exclusion": true, "fields": [
    {"id": "name", "type": "string", "code": 100},
    {"id": "email", "type": "string", "code": 102}]})";
constexpr const char* g_pszA = "_id,name,email\na1,Ana,ana@example.com\na2,Bo,bo@example.com\n";
constexpr const char* g_pszB = "_id,name,email\nb1,ANA,ana@example.com\nb2,Cy,cy@example.com\n";
constexpr const char* g_pszOld = "the old output\n";

// The names in the folder, hidden ones included, sorted.
std::vector<std::string> Listing(const std::string& strFolder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(strFolder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& strPath)
{
    struct stat status {};
    return stat(strPath.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A folder with a schema, two data files and an old output file.
struct CWorkFolder {
    CScratchDir dir;
    CWorkFolder()
    {
        dir.Write("S.json", g_pszSchema);
        dir.Write("a.csv", g_pszA);
        dir.Write("b.csv", g_pszB);
        dir.Write("out.txt", g_pszOld);
    }
    std::string Path(const std::string& strName) const { return dir.Path() + "/" + strName; }
};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Every command's output, as it would go to stdout, replaces the old file;
// what goes to stderr is the same, and nothing is left beside the file. The
// file keeps its mode; a new file gets the one the umask gives.
TEST(OutputFile, TakesTheOutputOfARunThatSucceeded)
{
    const std::vector<std::vector<std::string>> commands = {
        {"pair", "--schema", "S.json", "a.csv", "b.csv"},
        {"diff", "--explain", "--schema", "S.json", "a.csv", "b.csv"},
        {"walk", "--schema", "S.json", "a.csv"},
        {"dump", "--schema", "S.json", "a.csv"},
        {"dump", "--format", "json", "--schema", "S.json", "a.csv"},
        {"schema", "init", "a.csv"},
        {"schema", "show", "vcard"},
    };
    const mode_t nMask = umask(022);
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        CWorkFolder work;
        ASSERT_EQ(chmod(work.Path("out.txt").c_str(), 0640), 0);
        const CRunResult expected = RunKtran(args, work.dir.Path());
        ASSERT_EQ(expected.nStatus, 0) << expected.strErr;
        ASSERT_FALSE(expected.strOut.empty());

        for (const char* pszOption : {"-o", "--output"}) {
            const CRunResult result = RunKtran(With(args, {pszOption, "out.txt"}), work.dir.Path());
            EXPECT_EQ(result.strOut, "");
            EXPECT_EQ(result.strErr, expected.strErr);
            EXPECT_EQ(result.nStatus, 0);
            EXPECT_EQ(ReadFile(work.Path("out.txt")), expected.strOut);
            EXPECT_EQ(ModeOf(work.Path("out.txt")), 0640u);
        }
        const CRunResult fresh = RunKtran(With(args, {"-o", "new.txt"}), work.dir.Path());
        EXPECT_EQ(fresh.nStatus, 0) << fresh.strErr;
        EXPECT_EQ(ReadFile(work.Path("new.txt")), expected.strOut);
        EXPECT_EQ(ModeOf(work.Path("new.txt")), 0644u);
        EXPECT_EQ(Listing(work.dir.Path()),
                  (std::vector<std::string>{"S.json", "a.csv", "b.csv", "new.txt", "out.txt"}));
    }
    umask(nMask);
}

// A symbolic link stays a link, and the file it points to takes the output;
// what cannot be replaced, such as a device, is written as it is.
TEST(OutputFile, LinksAreFollowedAndDevicesWrittenInPlace)
{
    CWorkFolder work;
    ASSERT_EQ(symlink("out.txt", work.Path("link.txt").c_str()), 0);
    const CRunResult linked = RunKtran({"walk", "--schema", "S.json", "a.csv", "-o", "link.txt"}, work.dir.Path());
    EXPECT_EQ(linked.nStatus, 0) << linked.strErr;
    EXPECT_EQ(ReadFile(work.Path("out.txt")), "a1\na2\n");
    struct stat link {};
    ASSERT_EQ(lstat(work.Path("link.txt").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));

    struct stat before {};
    ASSERT_EQ(stat("/dev/null", &before), 0);
    ASSERT_TRUE(S_ISCHR(before.st_mode)) << "/dev/null is no device here: something has replaced it";
    const CRunResult device = RunKtran({"walk", "--schema", "S.json", "a.csv", "-o", "/dev/null"}, work.dir.Path());
    EXPECT_EQ(device.strErr, "");
    EXPECT_EQ(device.nStatus, 0);
    struct stat after {};
    ASSERT_EQ(stat("/dev/null", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);

    const CRunResult full = RunKtran({"walk", "--schema", "S.json", "a.csv", "-o", "/dev/full"}, work.dir.Path());
    EXPECT_EQ(full.strErr, "ktran: cannot write '/dev/full': No space left on device\n");
    EXPECT_EQ(full.nStatus, 2);
    EXPECT_EQ(Listing(work.dir.Path()), (std::vector<std::string>{"S.json", "a.csv", "b.csv", "link.txt", "out.txt"}));
}

// A run that fails, whatever the cause, leaves the old file as it was and
// no other file.
TEST(OutputFile, AFailedRunLeavesTheFileAsItWas)
{
    struct CCase {
        const char* pszName;
        std::vector<std::string> args;
        const char* pszErr;
    };
    const CCase cases[] = {
        {"missing data", {"walk", "--schema", "S.json", "missing.csv", "-o", "out.txt"},
         "ktran: cannot open 'missing.csv': No such file or directory\n"},
        {"broken data", {"pair", "--schema", "S.json", "a.csv", "bad.csv", "-o", "out.txt"}, nullptr},
        {"broken data, dump", {"dump", "--schema", "S.json", "bad.csv", "-o", "out.txt"}, nullptr},
        {"broken schema", {"diff", "--schema", "bad.json", "a.csv", "b.csv", "-o", "out.txt"}, nullptr},
        {"missing folder", {"walk", "--schema", "S.json", "a.csv", "-o", "none/out.txt"},
         "ktran: cannot create 'none/out.txt': no new file can be made in 'none': No such file or directory\n"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        CWorkFolder work;
        work.dir.Write("bad.csv", "_id,name,email\nr1,\"unclosed,x\n");
        work.dir.Write("bad.json", "{\"fields\": [");
        const std::vector<std::string> before = Listing(work.dir.Path());
        const CRunResult result = RunKtran(test.args, work.dir.Path());
        EXPECT_EQ(result.nStatus, 2);
        EXPECT_EQ(result.strOut, "");
        if (test.pszErr != nullptr) {
            EXPECT_EQ(result.strErr, test.pszErr);
        }
        EXPECT_EQ(ReadFile(work.Path("out.txt")), g_pszOld);
        EXPECT_EQ(Listing(work.dir.Path()), before);
    }
}

// A tmpfs of 64 KiB in a scratch folder, unmounted with the object; only
// root may mount one, and only where the system lets it.
class CSmallFileSystem {
public:
    explicit CSmallFileSystem(const std::string& strPath) : m_strPath(strPath)
    {
        std::filesystem::create_directory(strPath);
        m_bMounted = geteuid() == 0 && mount("tmpfs", strPath.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~CSmallFileSystem()
    {
        if (m_bMounted)
            umount2(m_strPath.c_str(), MNT_DETACH);
    }
    CSmallFileSystem(const CSmallFileSystem&) = delete;
    CSmallFileSystem& operator=(const CSmallFileSystem&) = delete;
    bool Mounted() const { return m_bMounted; }

private:
    std::string m_strPath;
    bool m_bMounted = false;
};

std::string ManyContacts(int nRecords)
{
    std::string strData = "_id,name,email\n";
    for (int i = 0; i < nRecords; ++i) {
        const std::string strN = std::to_string(i);
        strData += "c" + strN + ",Person " + strN + ",p" + strN + "@example.com\n";
    }
    return strData;
}

// An output larger than what the disk takes fails the run: at a write of
// the whole output, of the dump line by line, or at the end, when the last
// of it is flushed. The full disk is a small tmpfs where one can be mounted
// (ENOSPC), and everywhere a file size limit (EFBIG, which ktran gets
// instead of being killed by SIGXFSZ): the same failure for the tool.
TEST(OutputFile, AFullDiskLeavesTheFileAsItWas)
{
    const std::vector<std::vector<std::string>> commands = {
        {"walk", "--schema", "S.json", "many.csv"},
        {"dump", "--schema", "S.json", "many.csv"},
        {"dump", "--format", "json", "--schema", "S.json", "many.csv"},
    };
    CWorkFolder work;
    work.dir.Write("many.csv", ManyContacts(20000));
    CSmallFileSystem small(work.Path("small"));
    if (small.Mounted())
        work.dir.Write("small/out.txt", g_pszOld);
    bool bLimited = false;
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        if (small.Mounted()) {
            const CRunResult result = RunKtran(With(args, {"-o", "small/out.txt"}), work.dir.Path());
            EXPECT_EQ(result.strErr, "ktran: cannot write 'small/out.txt': No space left on device\n");
            EXPECT_EQ(result.nStatus, 2);
            EXPECT_EQ(ReadFile(work.Path("small/out.txt")), g_pszOld);
            EXPECT_EQ(Listing(work.Path("small")), std::vector<std::string>{"out.txt"});
        }
        const CRunResult limited = RunKtranLimited(With(args, {"-o", "out.txt"}), work.dir.Path(), RLIMIT_FSIZE, 32768);
        if (limited.nStatus == 127 && limited.strErr.empty())
            continue;   // the limit could not be set
        bLimited = true;
        EXPECT_EQ(limited.strErr, "ktran: cannot write 'out.txt': File too large\n");
        EXPECT_EQ(limited.nStatus, 2);
        EXPECT_EQ(ReadFile(work.Path("out.txt")), g_pszOld);
    }
    EXPECT_EQ(Listing(work.dir.Path()),
              (std::vector<std::string>{"S.json", "a.csv", "b.csv", "many.csv", "out.txt", "small"}));
    if (!small.Mounted() && !bLimited)
        GTEST_SKIP() << "neither a small tmpfs (root only) nor a file size limit is to be had here";
}

// A run stopped by a signal while it writes its temporary file (here a
// long dump) leaves the old file and nothing beside it, and ends as the
// signal ends it.
TEST(OutputFile, AStoppedRunLeavesTheFileAsItWas)
{
    CWorkFolder work;
    work.dir.Write("many.csv", ManyContacts(50000));
    const std::vector<std::string> args = {KTRAN_EXE, "dump", "--schema", "S.json", "many.csv", "-o", "out.txt"};
    std::vector<char*> argv;
    for (const std::string& strArg : args)
        argv.push_back(const_cast<char*>(strArg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, work.dir.Path().c_str());
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, KTRAN_EXE, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Stopped once its temporary file is there.
    bool bSeen = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!bSeen && std::chrono::steady_clock::now() < end && waitpid(pid, nullptr, WNOHANG) == 0) {
        for (const std::string& strName : Listing(work.dir.Path()))
            bSeen = bSeen || strName.rfind(".out.txt.", 0) == 0;
        if (!bSeen)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (bSeen)
        kill(pid, SIGTERM);
    int nWait = 0;
    waitpid(pid, &nWait, 0);
    if (!bSeen)
        GTEST_SKIP() << "the dump ended before its temporary file was seen";
    // On a busy machine the run may have finished between the look and the
    // signal: then it ran to its end as any successful run does.
    if (WIFEXITED(nWait) && WEXITSTATUS(nWait) == 0)
        GTEST_SKIP() << "the dump ended before it could be stopped";
    EXPECT_TRUE(WIFSIGNALED(nWait) && WTERMSIG(nWait) == SIGTERM);
    EXPECT_EQ(Listing(work.dir.Path()), (std::vector<std::string>{"S.json", "a.csv", "b.csv", "many.csv", "out.txt"}));
    // The signal may also come after the finished file was renamed into
    // place; the file is then whole, never a part of the dump.
    const std::string strAfter = ReadFile(work.Path("out.txt"));
    if (strAfter != g_pszOld) {
        const CRunResult whole = RunKtran({"dump", "--schema", "S.json", "many.csv"}, work.dir.Path());
        EXPECT_EQ(strAfter, whole.strOut);
    }
}

// An -o that names a file the run reads is refused as a command-line error
// before anything is read (the broken schema would fail the run otherwise):
// by device and inode where the file exists, by the normalised path where
// it does not. Standard input is no file, whatever the folder holds.
TEST(OutputFile, IsNeverAnInput)
{
    struct CCase {
        const char* pszName;
        std::vector<std::string> args;
        const char* pszErr;
    };
    const CCase cases[] = {
        {"the same name", {"walk", "-o", "book.vcf", "book.vcf"},
         "ktran: -o 'book.vcf' would replace the input 'book.vcf'; write the output to another file\n"
         "Usage: ktran walk [OPTIONS] FILE (ktran walk --help for more)\n"},
        {"another spelling", {"dump", "book.vcf", "-o", "./sub/../book.vcf"},
         "ktran: -o './sub/../book.vcf' would replace the input 'book.vcf'; write the output to another file\n"
         "Usage: ktran dump [OPTIONS] FILE (ktran dump --help for more)\n"},
        {"a hard link", {"pair", "book.vcf", "other.vcf", "-o", "hard.vcf"},
         "ktran: -o 'hard.vcf' would replace the input 'other.vcf'; write the output to another file\n"
         "Usage: ktran pair [OPTIONS] A B (ktran pair --help for more)\n"},
        {"a symbolic link", {"diff", "--output", "link.vcf", "book.vcf", "other.vcf"},
         "ktran: -o 'link.vcf' would replace the input 'book.vcf'; write the output to another file\n"
         "Usage: ktran diff [OPTIONS] A B (ktran diff --help for more)\n"},
        {"the schema", {"pair", "--schema", "bad.json", "a.csv", "b.csv", "-o", "bad.json"},
         "ktran: -o 'bad.json' would replace the input 'bad.json'; write the output to another file\n"
         "Usage: ktran pair [OPTIONS] A B (ktran pair --help for more)\n"},
        {"a file not there", {"schema", "init", "sub/../gone.csv", "-o", "gone.csv"},
         "ktran: -o 'gone.csv' would replace the input 'sub/../gone.csv'; write the output to another file\n"
         "Usage: ktran schema init [OPTIONS] FILE (ktran schema init --help for more)\n"},
        {"a folder read whole", {"walk", "cards", "-o", "cards/ids.txt"},
         "ktran: -o 'cards/ids.txt' is in the input folder 'cards'; write the output to another file\n"
         "Usage: ktran walk [OPTIONS] FILE (ktran walk --help for more)\n"},
    };
    CScratchDir dir;
    const std::string strBook = ReadFile(FixturesDir() + "/vcard/agent-v21.vcf");
    dir.Write("book.vcf", strBook);
    dir.Write("other.vcf", strBook);
    dir.Write("bad.json", "{\"fields\": [");
    dir.Write("a.csv", g_pszA);
    dir.Write("b.csv", g_pszB);
    std::filesystem::create_directory(dir.Path() + "/sub");
    std::filesystem::create_directory(dir.Path() + "/cards");
    dir.Write("cards/one.vcf", strBook);
    ASSERT_EQ(link((dir.Path() + "/other.vcf").c_str(), (dir.Path() + "/hard.vcf").c_str()), 0);
    ASSERT_EQ(symlink("book.vcf", (dir.Path() + "/link.vcf").c_str()), 0);
    const std::vector<std::string> before = Listing(dir.Path());
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        const CRunResult result = RunKtran(test.args, dir.Path());
        EXPECT_EQ(result.strErr, test.pszErr);
        EXPECT_EQ(result.strOut, "");
        EXPECT_EQ(result.nStatus, 1);
    }
    EXPECT_EQ(ReadFile(dir.Path() + "/book.vcf"), strBook);
    EXPECT_EQ(ReadFile(dir.Path() + "/other.vcf"), strBook);
    EXPECT_EQ(ReadFile(dir.Path() + "/bad.json"), "{\"fields\": [");
    EXPECT_EQ(Listing(dir.Path()), before);

    // A file named "-" is not standard input.
    dir.Write("S.json", g_pszSchema);
    dir.Write("-", g_pszOld);
    const CRunResult piped = RunKtranWithStdin({"walk", "--schema", "S.json", "-", "-o", "./-"}, dir.Path() + "/a.csv",
                                               dir.Path());
    EXPECT_EQ(piped.nStatus, 0) << piped.strErr;
    EXPECT_EQ(ReadFile(dir.Path() + "/-"), "a1\na2\n");
}

} // namespace
