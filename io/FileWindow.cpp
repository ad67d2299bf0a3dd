#include "io/FileWindow.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace io {

FileWindow::FileWindow(int fd, std::uint64_t size, std::size_t windowSize, const std::atomic<bool>* stop)
    : fd_(fd), size_(size), stop_(stop), buffer_(std::max<std::size_t>(windowSize, 1))
{
}

std::string_view FileWindow::lineStart(std::uint64_t p, char* into, std::size_t length)
{
    std::size_t n = 0;
    for (int c = 0; n < length && (c = at(p + n)) >= 0 && !isLineEndByte(c); ++n) {
        into[n] = static_cast<char>(c);
    }
    return {into, n};
}

std::uint64_t FileWindow::nextLineStart(std::uint64_t p)
{
    int c = 0;
    while ((c = at(p)) >= 0 && !isLineEndByte(c)) {
        ++p;
    }
    if (c < 0) {
        return size_;
    }
    return p + 1 + (c == '\r' && at(p + 1) == '\n');
}

bool FileWindow::startsLine(std::uint64_t p, std::uint64_t begin)
{
    if (p <= begin) {
        return p == begin;
    }
    const int before = at(p - 1, true);
    return before == '\n' || (before == '\r' && at(p, true) != '\n');
}

void FileWindow::load(std::uint64_t from)
{
    start_ = end_ = from;
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) {
        return;
    }
    ssize_t got = -1;
    do {
        got = ::pread(fd_, buffer_.data(), buffer_.size(), static_cast<off_t>(from));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        readError_ = errno;
    } else {
        end_ = from + static_cast<std::uint64_t>(got);
        bytesRead_ += static_cast<std::uint64_t>(got);
    }
}

} // namespace io
