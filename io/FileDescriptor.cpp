/*
 * Closes descriptors exactly once and turns the partial transfers of the system calls into whole
 * ones. The write and read loops go on after a short count or EINTR and stop at an error or a
 * count of 0.
 */
#include "io/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace io {

void FileDescriptor::reset(int fd) noexcept
{
    // Resetting to the descriptor already held must not close it, or fd_ would name a closed file.
    if (fd_ >= 0 && fd_ != fd) {
        ::close(fd_);
    }
    fd_ = fd;
}

int FileDescriptor::close() noexcept
{
    if (fd_ < 0) {
        return 0;
    }
    // Linux frees the descriptor even when close fails, so it is never retried.
    const int result = ::close(release());
    return result == 0 ? 0 : errno;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A count of 0 also ends the loop, which could otherwise spin without progress.
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool writeAllAt(int fd, std::string_view bytes, std::uint64_t at)
{
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool readAllAt(int fd, char* into, std::size_t size, std::uint64_t at)
{
    return readUpToAt(fd, into, size, at) == size;
}

std::size_t readUpToAt(int fd, void* into, std::size_t size, std::uint64_t at)
{
    auto* bytes = static_cast<char*>(into);
    std::size_t got = 0;
    while (got < size) {
        // After 60 of 100 bytes from offset 1000, the next call asks for 40 at 1060.
        const ssize_t n = ::pread(fd, bytes + got, size - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // End of file leaves errno untouched, so a short count alone does not prove a read
            // error.
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

} // namespace io
