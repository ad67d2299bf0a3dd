// helixbench-batch stopped by signals while it works, and the outputs and
// inputs that are not regular files: run as a program.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TemporaryDirectory.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::readBytes;
using testsupport::TemporaryDirectory;
using testsupport::writeBytes;

const std::string toolPath = std::string(HELIX_BINARY_DIR) + "/batch/helixbench-batch";

// One running tool, its standard output going to `stdoutFd` (or a file).
class RunningTool {
public:
    RunningTool(const std::vector<std::string>& args, const std::string& stdoutPath, const std::string& stderrPath,
                int stdoutFd = -1)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (stdoutFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The test ignores SIGPIPE; the tool must start with the usual dispositions.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        std::vector<char*> argv{const_cast<char*>(toolPath.c_str())};
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, toolPath.c_str(), &actions, &attributes, argv.data(), environ), 0);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RunningTool()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    void signal(int s) const { ::kill(pid_, s); }

    bool running() const
    {
        siginfo_t info{};
        return pid_ > 0 && ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

    // The wait status once the tool has ended, waiting at most `limit`; nothing when it still runs.
    std::optional<int> ended(std::chrono::milliseconds limit = 5000ms)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
};

class BatchSignals : public ::testing::Test {
protected:
    void SetUp() override { ::signal(SIGPIPE, SIG_IGN); }

    // A flat file whose 30 entries give every position for the empty pattern
    // (a result of several MB), then a hole of 64 GiB that the search reads
    // through for many seconds without using the disk.
    std::string longFlatFile()
    {
        std::string entry = "LOCUS       SLOW\r\nORIGIN\r\n";
        for (int line = 0; line < 231; ++line) {
            entry += "        1 acgtacgtac gtacgtacgt acgtacgtac gtacgtacgt acgtacgtac gtacgtacgt\r\n";
        }
        entry += "//\r\n";
        std::string text;
        for (int i = 0; i < 30; ++i) {
            text += entry;
        }
        const std::string path = dir.file("flat.gb");
        writeBytes(path, text);
        fs::resize_file(path, 64ull << 30);
        return path;
    }

    // Waits until the tool's temporary for out.txt exists, so that a write is in progress.
    bool temporaryAppears(const RunningTool& tool)
    {
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < until && tool.running()) {
            for (const std::string& name : dir.entries()) {
                if (name.rfind(".out.txt.", 0) == 0) {
                    return true;
                }
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    TemporaryDirectory dir;
};

// A stop signal during -o: the tool ends by that signal, the old result is
// intact, no temporary is left, nothing is said.
TEST_F(BatchSignals, AStopSignalDuringAnOutputFileLeavesTheOldFile)
{
    const std::string flat = longFlatFile();
    // The menu command's result, and a table of every entry.
    const std::vector<std::vector<std::string>> runs = {
        {"flatfile", "", flat, "-o", dir.file("out.txt")},
        {"flatfile", "--format", "tsv", "a", flat, "-o", dir.file("out.txt")},
    };
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        for (const std::vector<std::string>& args : runs) {
            SCOPED_TRACE(std::string(strsignal(s)) + ", " + args[1]);
            writeBytes(dir.file("out.txt"), "old result\r\n");
            RunningTool tool(args, dir.file("stdout"), dir.file("stderr"));
            ASSERT_TRUE(temporaryAppears(tool));
            std::this_thread::sleep_for(50ms);  // well into the result
            tool.signal(s);
            const std::optional<int> status = tool.ended();
            ASSERT_TRUE(status) << "still running after the signal";
            ASSERT_TRUE(WIFSIGNALED(*status)) << "exit " << WEXITSTATUS(*status);
            EXPECT_EQ(WTERMSIG(*status), s);
            EXPECT_EQ(readBytes(dir.file("out.txt")), "old result\r\n");
            EXPECT_EQ(readBytes(dir.file("stderr")), "");
            EXPECT_EQ(dir.entries(), (std::set<std::string>{"flat.gb", "out.txt", "stdout", "stderr"}));
        }
    }
}

// A reader of standard output that goes away: the tool ends by SIGPIPE, quietly.
TEST_F(BatchSignals, AClosedPipeOnStandardOutputEndsTheToolBySigpipe)
{
    const std::string flat = longFlatFile();
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    RunningTool tool({"flatfile", "", flat}, "", dir.file("stderr"), fds[1]);
    ::close(fds[1]);
    char some[100];
    ASSERT_GT(::read(fds[0], some, sizeof some), 0);
    ::close(fds[0]);
    const std::optional<int> status = tool.ended();
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGPIPE);
    EXPECT_EQ(readBytes(dir.file("stderr")), "");
}

// A FIFO named as input that nobody writes to: the tool waits for data as it
// would on a pipe, and a signal ends it at once.
TEST_F(BatchSignals, AFifoWithoutWriterWaitsAndAStopSignalEndsIt)
{
    const std::string fifo = dir.file("input.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    RunningTool tool({"sites", fifo}, dir.file("stdout"), dir.file("stderr"));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(tool.running());
    tool.signal(SIGTERM);
    const std::optional<int> status = tool.ended(2000ms);
    ASSERT_TRUE(status) << "the tool did not end";
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGTERM);
}

// flatfile on several threads, its input a FIFO that delivered a little and
// then nothing (as gzip data over a slow link), or no writer at all: a stop
// signal ends it at once, by that signal and quietly.
TEST_F(BatchSignals, AStopSignalEndsAFlatFileSearchWaitingForItsInput)
{
    const std::string fifo = dir.file("release.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    writeBytes(dir.file("first.gb"), "LOCUS       A\r\nORIGIN\r\ngaattc\r\n//\r\n");
    for (const bool someData : {true, false}) {
        SCOPED_TRACE(someData ? "idle writer" : "no writer");
        const int writer = someData ? ::open(fifo.c_str(), O_RDWR | O_CLOEXEC) : -1;
        if (someData) {
            const std::string some = "LOCUS       B\r\nORIGIN\r\ngaat";
            ASSERT_EQ(::write(writer, some.data(), some.size()), static_cast<ssize_t>(some.size()));
        }
        RunningTool tool({"flatfile", "-j", "4", "gaattc", dir.file("first.gb"), fifo}, dir.file("stdout"),
                         dir.file("stderr"));
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(tool.running());
        tool.signal(SIGTERM);
        const std::optional<int> status = tool.ended(2000ms);
        if (writer >= 0) {
            ::close(writer);
        }
        ASSERT_TRUE(status) << "the tool did not end";
        ASSERT_TRUE(WIFSIGNALED(*status));
        EXPECT_EQ(WTERMSIG(*status), SIGTERM);
        EXPECT_EQ(readBytes(dir.file("stderr")), "");
    }
}

// -o naming standard output or the null device, and outputs refused for what they are.
TEST_F(BatchSignals, OutputsThatAreNotRegularFiles)
{
    const std::string gene = dir.file("gene.txt");
    writeBytes(gene, "ggaattcc\r\n");
    const std::string fifo = dir.file("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", dir.file("discard").c_str()), 0);
    struct Row {
        const char* output;
        bool resultOnStandardOutput;
        int exitCode;
        std::string message;
    };
    const Row rows[] = {
        {"-", true, 0, ""},
        {"/dev/stdout", true, 0, ""},
        {"/dev/fd/1", true, 0, ""},
        {"/dev/null", false, 0, ""},
        {"discard", false, 0, ""},
        {"out.fifo", false, 1, "helixbench-batch: Cannot write " + fifo + ": Is a FIFO, not a regular file\n"},
        {"/dev/zero", false, 1, "helixbench-batch: Cannot write /dev/zero: Is a character device, not a regular file\n"},
    };
    // What the result looks like, written to a plain file.
    RunningTool plain({"search", "gaattc", gene, "-o", dir.file("plain.txt")}, dir.file("stdout"), dir.file("stderr"));
    ASSERT_TRUE(plain.ended());
    const std::string result = readBytes(dir.file("plain.txt"));
    ASSERT_FALSE(result.empty());

    for (const Row& row : rows) {
        SCOPED_TRACE(row.output);
        const std::string output = row.output[0] == '/' || row.output[0] == '-' ? row.output : dir.file(row.output);
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        RunningTool tool({"search", "gaattc", gene, "-o", output}, "", dir.file("stderr"), fds[1]);
        ::close(fds[1]);
        std::string out;
        char block[4096];
        ssize_t n = 0;
        while ((n = ::read(fds[0], block, sizeof block)) > 0) {
            out.append(block, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        const std::optional<int> status = tool.ended();
        ASSERT_TRUE(status && WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), row.exitCode);
        EXPECT_EQ(out, row.resultOnStandardOutput ? result : "");
        EXPECT_EQ(readBytes(dir.file("stderr")), row.message);
    }
}

} // namespace
