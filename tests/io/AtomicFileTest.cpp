/*
 * Saves files with writeFileAtomically in a fresh temporary directory and checks what is left on
 * disk. Each test sets up a directory, runs a save whose text comes from a callback, and then
 * compares the contents, the permission bits and the directory listing; the listing shows whether
 * a temporary stayed behind. Full disks, missing locks and stop signals are simulated through
 * settings that last until they are switched off, so each has to be reset before a later save that
 * should succeed. One test runs saves from two threads, and one looks at the directory from inside
 * the callback while the save is under way.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <filesystem>
#include <stdexcept>

#include "io/AtomicFile.h"
#include "io/ReadableFile.h"
#include "io/StopSignal.h"
#include "tests/hardening/WithoutRootPowers.h"
#include "tests/support/TemporaryDirectory.h"

using namespace io;
using namespace testsupport;

namespace {

// The mask drops the file type bits, so the result compares directly with a chmod value such as
// 0640. stat follows symbolic links, so a link yields its target's mode. If stat fails, the test
// is marked as failed and the zeroed struct gives 0.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// The lambda holds its own copy of the text, so the callback stays valid after a temporary
// argument is gone. Returning true tells the save that the text is complete; returning false
// cancels it.
std::function<bool(std::ostream&)> writing(const std::string& text)
{
    return [text](std::ostream& out) {
        out << text;
        return true;
    };
}

// Switches the failure seam off whatever the test does.
struct WriteFailureSeam {
    explicit WriteFailureSeam(std::size_t bytes) { setWriteFailureAfterBytes(bytes); }
    // The reset value is nullopt, not 0, because 0 is itself a limit that makes the first byte
    // fail.
    ~WriteFailureSeam() { setWriteFailureAfterBytes(std::nullopt); }
};

} // namespace

TEST(AtomicFile, NewFileGetsTheUmaskMode)
{
    TemporaryDirectory dir;
    // The umask belongs to the whole process, so it is put back right after the save, before an
    // ASSERT can leave the test. A new file's 0666 loses the bits of 027 and becomes 0640, which
    // is the mode expected below.
    const mode_t old = ::umask(027);
    const io::WriteResult result = writeFileAtomically(dir.file("new.txt"), writing("abc\r\n"));
    ::umask(old);
    ASSERT_TRUE(result.written()) << result.error;
    EXPECT_EQ(readBytes(dir.file("new.txt")), "abc\r\n");
    EXPECT_EQ(modeOf(dir.file("new.txt")), 0640u);
    // Only the finished file may be in the directory; a temporary left behind would appear here as
    // a second name.
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"new.txt"}));
}

TEST(AtomicFile, ReplacingKeepsThePermissionBits)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("out.txt");
    // No single umask gives a new file all three modes, and 0754 has execute bits that a plain
    // 0666 creation never sets. The bits can therefore only match if they are taken from the file
    // being replaced.
    for (const mode_t mode : {0600u, 0640u, 0754u}) {
        SCOPED_TRACE(mode);
        // The old text is longer than the new one, so a save that overwrote in place without
        // truncating would leave a visible tail.
        writeBytes(path, "old contents that are longer");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        const io::WriteResult result = writeFileAtomically(path, writing("new"));
        ASSERT_TRUE(result.written()) << result.error;
        EXPECT_EQ(readBytes(path), "new");
        EXPECT_EQ(modeOf(path), mode);
    }
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"out.txt"}));
}

TEST(AtomicFile, CancelAndFailureLeaveTheOldFile)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("out.txt");
    // The failure limits in the table are measured against this size: a limit of 199999 lets
    // everything through but the final byte, so an error that shows up only when the last data are
    // flushed must still be reported.
    const std::string big(200000, 'x'); // several output blocks
    const struct {
        const char* name;
        std::optional<std::size_t> failAfter;
        bool cancel;
        bool throws;
        io::WriteOutcome outcome;
        std::string error;
    } cases[] = {
        {"cancelled", std::nullopt, true, false, io::WriteOutcome::Cancelled, ""},
        {"disk full at once", 0, false, false, io::WriteOutcome::Failed,
         "Cannot write " + path + ": No space left on device"},
        {"disk full after 1 byte", 1, false, false, io::WriteOutcome::Failed,
         "Cannot write " + path + ": No space left on device"},
        {"disk full after 70000 bytes", 70000, false, false, io::WriteOutcome::Failed,
         "Cannot write " + path + ": No space left on device"},
        {"disk full at the last byte", big.size() - 1, false, false, io::WriteOutcome::Failed,
         "Cannot write " + path + ": No space left on device"},
        {"producer throws", std::nullopt, false, true, io::WriteOutcome::Failed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, "precious");
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        // Declared outside the if so that an armed seam lasts through the save and the checks. It
        // is destroyed at the end of each pass, before the next row writes its file.
        std::optional<WriteFailureSeam> seam;
        // This tests whether a limit is present, not its value, so the row with limit 0 arms the
        // seam too.
        if (c.failAfter) {
            seam.emplace(*c.failAfter);
        }
        // The whole text is written before the callback cancels or throws. Even a complete
        // temporary must therefore not replace the old file unless the callback returns true.
        const auto produce = [&](std::ostream& out) {
            out << big;
            if (c.throws) {
                throw std::runtime_error("producer failed");
            }
            return !c.cancel;
        };
        // An exception from the callback passes through writeFileAtomically to its caller, so this
        // row has no result to compare. The checks after the branch still apply: the old file is
        // intact and the temporary is gone.
        if (c.throws) {
            EXPECT_THROW(writeFileAtomically(path, produce), std::runtime_error);
        } else {
            const io::WriteResult result = writeFileAtomically(path, produce);
            EXPECT_EQ(result.outcome, c.outcome);
            EXPECT_EQ(result.error, c.error);
        }
        EXPECT_EQ(readBytes(path), "precious");
        EXPECT_EQ(modeOf(path), 0640u);
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"out.txt"}));
    }
    // The seam is off again: the same write now succeeds in full.
    ASSERT_TRUE(writeFileAtomically(path, writing(big)).written());
    // Comparing all 200000 characters shows that no limit from the last armed row cut this write
    // short.
    EXPECT_EQ(readBytes(path), big);
}

TEST(AtomicFile, RefusesTargetsThatAreNotRegularFiles)
{
    TemporaryDirectory dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::mkdir(dir.file("sub").c_str(), 0700);
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {"/dev/full", "Cannot write /dev/full: Is a character device, not a regular file"},
        {fifo, "Cannot write " + fifo + ": Is a FIFO, not a regular file"}, // opening it would wait for a reader
        {dir.file("sub"), "Cannot write " + dir.file("sub") + ": Is a directory"},
        {dir.file("none/out.txt"), "Cannot write " + dir.file("none/out.txt") + ": No such file or directory"},
        {"", "Cannot write : No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        bool called = false;
        // The assignment is also the return value, so the callback would both record that it ran
        // and report success. The flag staying false proves that the target is refused before any
        // text is produced.
        const io::WriteResult result = writeFileAtomically(c.path, [&](std::ostream&) { return called = true; });
        EXPECT_TRUE(result.failed());
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(called);
    }
    // The pipe and the directory are still there, and no refused save left a temporary next to
    // them.
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"pipe", "sub"}));
}

TEST(AtomicFile, FollowsSymbolicLinks)
{
    TemporaryDirectory dir;
    ::mkdir(dir.file("real").c_str(), 0700);
    const std::string target = dir.file("real/gene.txt");
    writeBytes(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    // A relative link target is resolved from the directory holding the link, not from the
    // process's current directory. A save that passed the link's text straight to open would look
    // in the wrong place.
    ASSERT_EQ(::symlink("real/gene.txt", dir.file("relative").c_str()), 0);
    // This link leads to the other link, so the save has to follow two steps to reach gene.txt.
    ASSERT_EQ(::symlink(dir.file("relative").c_str(), dir.file("chain").c_str()), 0);
    // The target does not exist yet. Saving through this link must create real/later.txt and not
    // turn the link into a file.
    ASSERT_EQ(::symlink("real/later.txt", dir.file("dangling").c_str()), 0);

    for (const char* link : {"relative", "chain"}) {
        SCOPED_TRACE(link);
        // The link's own name serves as the text, so each pass writes something different and
        // cannot succeed on what the previous pass left.
        const io::WriteResult result = writeFileAtomically(dir.file(link), writing(link));
        ASSERT_TRUE(result.written()) << result.error;
        EXPECT_EQ(readBytes(target), link);
        EXPECT_EQ(modeOf(target), 0604u);
        // Renaming a temporary onto the link's own name would replace the link with a regular
        // file; this check would catch that.
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file(link)));
    }
    ASSERT_TRUE(writeFileAtomically(dir.file("dangling"), writing("created")).written());
    EXPECT_EQ(readBytes(dir.file("real/later.txt")), "created");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("dangling")));
    // The targets live in the subdirectory, so that is where a temporary written beside them would
    // be left.
    std::set<std::string> inReal;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("real"))) {
        inReal.insert(e.path().filename().string());
    }
    EXPECT_EQ(inReal, (std::set<std::string>{"gene.txt", "later.txt"}));
}

TEST(AtomicFile, ReadOnlyDirectoryOrFileLeavesTheOldFile)
{
    const struct {
        const char* name;
        mode_t directoryMode;
        mode_t fileMode;
        bool directoryRefuses;
    } cases[] = {
        {"read-only directory", 0500, 0600, true},
        {"read-only file", 0700, 0400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard declared below is destroyed before this directory, so the ids are back to
        // root's by the time the directory is cleaned up.
        TemporaryDirectory dir;
        // Giving files away needs root, so this comes before the ids are dropped. Afterwards the
        // unprivileged user owns the directory and can create and chmod files in it.
        hardening::handToUnprivilegedUser(dir.path());
        const hardening::WithoutRootPowers unprivileged;  // root could write anyway
        if (!unprivileged.active()) {
            GTEST_SKIP() << unprivileged.reason();
        }
        const std::string path = dir.file("out.txt");
        writeBytes(path, "precious");
        ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
        // The directory's mode is set last because 0500 would already stop the file from being
        // created. It goes back to 0700 right after the save, so that the contents can be removed
        // at the end of the pass.
        ASSERT_EQ(::chmod(dir.path().c_str(), c.directoryMode), 0);
        const io::WriteResult result = writeFileAtomically(path, writing("new"));
        ::chmod(dir.path().c_str(), 0700);
        EXPECT_TRUE(result.failed());
        const std::string why = " (the directory " + dir.path().string() +
                                " does not allow a new file in it, and the old file is replaced only by a "
                                "complete new one written beside it)";
        // In the read-only file row the directory would allow a rename over the file, yet the save
        // is refused: the old file's own write permission counts as well. Only the directory row
        // gets the longer explanation.
        EXPECT_EQ(result.error, "Cannot write " + path + ": Permission denied" + (c.directoryRefuses ? why : ""));
        EXPECT_EQ(readBytes(path), "precious");
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"out.txt"}));
    }
}

// The name a save of out.txt gives its temporary, with `random` standing for mkstemp's six characters.
static std::string temporaryOf(const std::string& stem, const std::string& random)
{
    // For "out.txt" and "Ab3xYz" this gives ".out.txt.helixbench-Ab3xYz".
    return "." + stem + ".helixbench-" + random;
}

TEST(AtomicFile, TheTemporaryIsLockedWhileItIsWritten)
{
    TemporaryDirectory dir;
    bool sawLock = false;
    // The target does not exist yet, so the temporary is the only entry the callback can find in
    // the directory.
    const io::WriteResult result = writeFileAtomically(dir.file("out.txt"), [&](std::ostream& out) {
        out << "new";
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            EXPECT_EQ(name.rfind(".out.txt.helixbench-", 0), 0u) << name;
            // flock locks belong to the open file description. A second open therefore conflicts
            // with the save's lock even within one process, which a duplicated descriptor would
            // not.
            const int fd = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_GE(fd, 0);
            sawLock = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::close(fd);
        }
        return true;
    });
    ASSERT_TRUE(result.written()) << result.error;
    // The flag starts out false, so this also fails if the callback found no temporary at all.
    EXPECT_TRUE(sawLock);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"out.txt"}));
}

// A save removes what killed saves of the same name left behind, and nothing else.
TEST(AtomicFile, LeftoverTemporariesOfTheSameNameAreRemovedWhenNotHeld)
{
    TemporaryDirectory dir;
    const std::string leftover = temporaryOf("out.txt", "Ab3xYz");
    const std::string held = temporaryOf("out.txt", "Held00");
    const std::string otherName = temporaryOf("other.txt", "Ab3xYz");
    // This name and the two after it each miss the pattern in one way: no program marker, five
    // random characters in place of six, and a character that is neither letter nor digit. All
    // three must survive.
    const std::string otherProgram = ".out.txt.Ab3xYz";
    const std::string shortRandom = temporaryOf("out.txt", "Ab3xY");
    const std::string oddCharacter = temporaryOf("out.txt", "Ab3-Yz");
    const std::string linkName = temporaryOf("out.txt", "Link00");
    const std::string directoryName = temporaryOf("out.txt", "Dir000");
    const std::string foreign = temporaryOf("out.txt", "Nobody");
    for (const std::string& name : {leftover, held, otherName, otherProgram, shortRandom, oddCharacter, foreign}) {
        writeBytes(dir.file(name), "half a result");
    }
    // The link and the directory have matching names but are not regular files, so the sweep must
    // leave them. The link dangles at this point, since out.txt is only created by the save.
    std::filesystem::create_symlink(dir.file("out.txt"), dir.file(linkName));
    std::filesystem::create_directory(dir.file(directoryName));
    // Without the privilege to change owners this fails, and the file stays an ordinary leftover
    // of the current user. It is then expected to be swept, which is why the expected set depends
    // on the result.
    const bool canChown = ::chown(dir.file(foreign).c_str(), 65534, 65534) == 0;
    const int holder = ::open(dir.file(held).c_str(), O_RDONLY | O_CLOEXEC);
    // This lock stands for another save still running. The descriptor stays open until the save
    // has returned, because closing it would release the lock and make the file look abandoned.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    const io::WriteResult result = writeFileAtomically(dir.file("out.txt"), writing("new"));
    ::close(holder);
    ASSERT_TRUE(result.written()) << result.error;

    std::set<std::string> expected{"out.txt", held, otherName, otherProgram, shortRandom, oddCharacter, linkName,
                                   directoryName};
    if (canChown) {
        expected.insert(foreign);  // another user's file is never touched
    }
    EXPECT_EQ(dir.entries(), expected);
    EXPECT_EQ(readBytes(dir.file(held)), "half a result");
}

// A stop signal while the text is produced: the old file stays, the temporary goes.
TEST(AtomicFile, AStopSignalDuringTheWriteLeavesTheOldFile)
{
    // With 0 the signal comes before any text; with 200000 it comes after a good deal of output
    // has already been produced.
    for (const std::size_t bytesBeforeSignal : {std::size_t{0}, std::size_t{200000}}) {
        SCOPED_TRACE(bytesBeforeSignal);
        TemporaryDirectory dir;
        writeBytes(dir.file("out.txt"), "precious");
        const io::WriteResult result = writeFileAtomically(dir.file("out.txt"), [&](std::ostream& out) {
            out << std::string(bytesBeforeSignal, 'a');
            // The callback carries on with 300000 more characters and returns true, so the
            // cancelled outcome can only come from the signal.
            setStopSignalForTesting(SIGTERM);
            out << std::string(300000, 'b');
            return true;
        });
        // Reset before the next pass, whose save should begin with no signal pending.
        setStopSignalForTesting(0);
        EXPECT_TRUE(result.cancelled()) << result.error;
        EXPECT_EQ(readBytes(dir.file("out.txt")), "precious");
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"out.txt"}));
    }
}

// The current directory removed from under the process: a relative name gets
// that cause in its message, an absolute one only the system's reason.
TEST(AtomicFile, ARelativeNameInARemovedCurrentDirectorySaysWhy)
{
    TemporaryDirectory dir;
    std::filesystem::create_directory(dir.path() / "gone");
    // Built in advance from the temporary directory's path, so it does not depend on the current
    // directory removed below.
    const std::string elsewhere = dir.file("elsewhere.txt");
    {
        CurrentDirectory inside(dir.path() / "gone");
        // Linux lets a process's current directory be removed. The process stays in it, but
        // relative names no longer resolve and fail with ENOENT.
        std::filesystem::remove(dir.path() / "gone");
        constexpr const char* gone = "No such file or directory (the current directory no longer exists)";
        EXPECT_EQ(writeFileAtomically("res.txt", writing("x")).error, std::string("Cannot write res.txt: ") + gone);
        EXPECT_EQ(openForReading("gene.txt").error(), std::string("Cannot read gene.txt: ") + gone);
        EXPECT_EQ(openForReading(dir.file("absent.txt")).error(),
                  "Cannot read " + dir.file("absent.txt") + ": No such file or directory");
        EXPECT_TRUE(writeFileAtomically(elsewhere, writing("x")).written());
    }
    EXPECT_EQ(readBytes(elsewhere), "x");
}

// Two saves of one file at once, again and again: each finds its temporary
// where it left it (no sweep takes a running save's file), and the file holds
// one of the two texts whole.
TEST(AtomicFile, TwoSavesOfOneFileAtOnceBothSucceed)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("same.txt");
    // The texts differ in both letter and length, so a mixture, a truncated file or a short text
    // with the longer one's tail equals neither.
    const std::string texts[] = {std::string(3000, 'a'), std::string(5000, 'b')};
    std::atomic<int> failures{0};
    std::string firstError;
    std::mutex errorMutex;
    const auto saveOften = [&](const std::string& text) {
        for (int i = 0; i < 2500; ++i) {
            const io::WriteResult result = writeFileAtomically(path, writing(text));
            if (!result.written()) {
                const std::lock_guard lock(errorMutex);
                // The post-increment yields the old count, so only the first failure stores its
                // message. The mutex keeps the two threads from writing the string together.
                if (failures++ == 0) {
                    firstError = result.error;
                }
            }
        }
    };
    std::thread other(saveOften, texts[1]);
    saveOften(texts[0]);
    // The lambda refers to this test's locals, so the thread has to end before they do. After the
    // join, firstError can be read without the lock.
    other.join();
    EXPECT_EQ(failures.load(), 0) << firstError;
    const std::string now = readBytes(path);
    EXPECT_TRUE(now == texts[0] || now == texts[1]);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"same.txt"}));
}

// A file system without locks (the lock call fails as NFS without a lock
// manager, Lustre without flock or another that has none says): saves still
// work, and of the temporaries of the same name only those older than any
// running save could be are taken for leftovers.
TEST(AtomicFile, SavesWorkWhereTheFileSystemHasNoLocks)
{
    struct LockFailureSeam {
        explicit LockFailureSeam(int e) { setLockFailureForTesting(e); }
        ~LockFailureSeam() { setLockFailureForTesting(std::nullopt); }
    };
    // Each of these errors means that locking is unavailable, not that someone holds the lock.
    for (const int e : {ENOLCK, ENOSYS, EOPNOTSUPP}) {
        SCOPED_TRACE(std::strerror(e));
        TemporaryDirectory dir;
        const std::string path = dir.file("out.txt");
        writeBytes(path, "old");
        const std::string fresh = temporaryOf("out.txt", "Fresh0");
        const std::string weekOld = temporaryOf("out.txt", "Week00");
        const std::string monthOld = temporaryOf("out.txt", "Month0");
        const std::string otherName = temporaryOf("other.txt", "Month0");
        for (const std::string& name : {fresh, weekOld, monthOld, otherName}) {
            writeBytes(dir.file(name), "half a result");
        }
        const auto age = [&](const std::string& name, std::time_t seconds) {
            // Access and modification time are both moved back. An ASSERT failing in here leaves
            // only the lambda, not the test.
            const timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, dir.file(name).c_str(), times, 0), 0);
        };
        age(weekOld, 6 * 24 * 3600); // a save that has run for six days may still be running
        age(monthOld, 30 * 24 * 3600);
        // As old as the one that is removed, but it belongs to another target: age alone must not
        // be enough for removal.
        age(otherName, 30 * 24 * 3600);

        // Created after the setup and kept to the end of the pass, so it covers the failing save
        // below as well.
        const LockFailureSeam noLocks(e);
        const io::WriteResult result = writeFileAtomically(path, writing("new"));
        ASSERT_TRUE(result.written()) << result.error;
        EXPECT_EQ(readBytes(path), "new");
        // Of the three matching names only the one aged 30 days is gone. The new one and the one
        // aged 6 days stay, so the age limit lies somewhere between 6 and 30 days.
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"out.txt", fresh, weekOld, otherName}));
        // A failed save leaves nothing behind there either.
        {
            const WriteFailureSeam full(1);
            EXPECT_TRUE(writeFileAtomically(path, writing("newer")).failed());
        }
        EXPECT_EQ(readBytes(path), "new");
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"out.txt", fresh, weekOld, otherName}));
    }
}
