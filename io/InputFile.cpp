/*
 * Opens without blocking, refuses directories, polls a FIFO until there is something to read, then
 * makes the descriptor blocking. Errors return early as failures. A stopped wait is a success with
 * cancelled set.
 */
#include "io/InputFile.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace io {

FileResult<OpenedInput> openInput(const std::string& path, std::string_view name,
                                  const std::function<bool()>& keepWaiting, std::chrono::milliseconds askEvery)
{
    // An empty keepWaiting means waiting without limit.
    const auto goOn = [&keepWaiting] { return !keepWaiting || keepWaiting(); };
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR && goOn());
    if (fd < 0) {
        return FileResult<OpenedInput>::failure(FileError::system(FileAction::read, name, errno));
    }
    OpenedInput input;
    input.fd.reset(fd); // closes fd on every way out
    if (::fstat(fd, &input.info) != 0) {
        return FileResult<OpenedInput>::failure(FileError::system(FileAction::read, name, errno));
    }
    // open() accepts a directory for reading, so EISDIR is supplied here.
    if (S_ISDIR(input.info.st_mode)) {
        return FileResult<OpenedInput>::failure(FileError::system(FileAction::read, name, EISDIR));
    }
    if (S_ISFIFO(input.info.st_mode)) {
        // At least 10 ms: 0 would spin, and a negative timeout would make poll wait forever.
        const int wait = static_cast<int>(std::max<long long>(askEvery.count(), 10));
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, wait);
            if (ready > 0 || (ready < 0 && errno != EINTR)) {
                break; // data, hang-up or an error that the read then reports
            }
            // Reached on a timeout or a signal.
            if (!goOn()) {
                input.cancelled = true;
                return FileResult<OpenedInput>(std::move(input));
            }
        }
    }
    // With O_NONBLOCK left on, reads from a slow FIFO writer would fail with EAGAIN instead of
    // waiting.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return FileResult<OpenedInput>(std::move(input));
}

} // namespace io
