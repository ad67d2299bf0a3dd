/*
 * Checks io::openInput on a regular file, a directory, a missing path and a FIFO, all in temporary
 * directories. Errors are expected to carry the display name passed second, not the path. A
 * stopped wait is a successful result with cancelled set, so both must be tested.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "io/InputFile.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using namespace std::chrono_literals;

TEST(InputFile, OpensFilesBlockingAndRefusesDirectoriesByName)
{
    testsupport::TemporaryDirectory dir{"helix-input"};
    testsupport::writeBytes(dir.file("gene.txt"), "acgt\n");
    const auto file = io::openInput(dir.file("gene.txt"), "gene.txt", {});
    ASSERT_TRUE(file);
    EXPECT_TRUE(file.value().regular());
    EXPECT_FALSE(file.value().cancelled);
    // With O_NONBLOCK clear, a later read waits for data instead of failing with EAGAIN.
    EXPECT_EQ(::fcntl(file.value().fd.get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(file.value().info.st_size, 5);

    const auto directory = io::openInput(dir.path().string(), "the folder", {});
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error(), "Cannot read the folder: Is a directory");
    const auto missing = io::openInput(dir.file("none.txt"), "none.txt", {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Cannot read none.txt: No such file or directory");
}

// A FIFO opens at once and is waited on until its writer comes, or until the
// caller stops the wait.
TEST(InputFile, WaitsForAFifosWriterUntilStopped)
{
    testsupport::TemporaryDirectory dir{"helix-input"};
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int asked = 0;
    // No writer exists here, so the third call, 3 < 3, ends the wait.
    const auto stopped = io::openInput(fifo, "pipe", [&] { return ++asked < 3; }, 10ms);
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(stopped.value().cancelled);
    EXPECT_EQ(asked, 3);

    std::thread writer([&] {
        std::this_thread::sleep_for(50ms);
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, "acgt", 4), 4);
        ::close(fd);
    });
    const auto opened = io::openInput(fifo, "pipe", [] { return true; }, 10ms);
    // Joined before the ASSERT, whose early return would destroy a joinable thread and terminate
    // the process.
    writer.join();
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened.value().cancelled);
    char bytes[8] = {};
    // The four bytes outlive the writer's close because this read end stayed open.
    EXPECT_EQ(::read(opened.value().fd.get(), bytes, sizeof bytes), 4);
}

} // namespace
