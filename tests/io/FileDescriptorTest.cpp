#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "io/FileDescriptor.h"

using io::FileDescriptor;

namespace {

bool isOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

int openNull()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    return fd;
}

TEST(FileDescriptor, ClosesOnceWhateverWayItGoes)
{
    const int a = openNull();
    {
        io::FileDescriptor owner(a);
        io::FileDescriptor moved(std::move(owner));
        EXPECT_FALSE(owner.isOpen());
        EXPECT_EQ(moved.get(), a);
        EXPECT_TRUE(isOpen(a));
    }
    EXPECT_FALSE(isOpen(a));  // the destructor of the one that held it

    const int b = openNull();
    const int c = openNull();
    io::FileDescriptor owner(b);
    io::FileDescriptor other(c);
    owner = std::move(other);  // b is closed, c is handed over
    EXPECT_FALSE(isOpen(b));
    EXPECT_EQ(owner.get(), c);
    EXPECT_EQ(owner.close(), 0);
    EXPECT_FALSE(isOpen(c));
    EXPECT_EQ(owner.close(), 0);  // nothing left to close
}

TEST(FileDescriptor, ReleaseGivesItUpWithoutClosing)
{
    const int fd = openNull();
    {
        io::FileDescriptor owner(fd);
        EXPECT_EQ(owner.release(), fd);
    }
    EXPECT_TRUE(isOpen(fd));
    ::close(fd);
}

// Whole writes and reads: at a place and at the offset, and false for a
// read past the end or a descriptor that is not open.
TEST(FileDescriptor, WritesAndReadsWholeOrSaysItCouldNot)
{
    char name[] = "/tmp/helix-fd-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::unlink(name);
    EXPECT_TRUE(io::writeAll(fd, "abc"));
    EXPECT_TRUE(io::writeAllAt(fd, "XY", 1));
    EXPECT_TRUE(io::writeAllAt(fd, "", 100));
    char back[3] = {};
    EXPECT_TRUE(io::readAllAt(fd, back, 3, 0));
    EXPECT_EQ(std::string(back, 3), "aXY");
    EXPECT_FALSE(io::readAllAt(fd, back, 3, 1)); // the file ends after two
    ::close(fd);
    EXPECT_FALSE(io::writeAll(fd, "abc"));
    EXPECT_FALSE(io::readAllAt(fd, back, 1, 0));
}

} // namespace
