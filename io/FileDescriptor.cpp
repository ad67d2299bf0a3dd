#include "io/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace io {

void FileDescriptor::reset(int fd) noexcept
{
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

} // namespace io
