#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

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

} // namespace
