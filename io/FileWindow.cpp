/*
 * Answers questions about bytes and lines at given file positions from one cached stretch,
 * [start_, end_), which load replaces whole with a single successful pread. The methods look
 * whether their position lies in that stretch, load it if not, and look again: a stretch still
 * without it means a failed read, a set stop flag or no more data, and the walk gives up there.
 * Since at can also move the window, positions are carried as file offsets, and pointers into
 * data_ are formed anew after a load.
 */
#include "io/FileWindow.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/LineKernels.h"

namespace io {

FileWindow::FileWindow(int fd, std::uint64_t size, std::size_t windowSize, const std::atomic<bool>* stop,
                       std::size_t firstReadSize, char* buffer)
    : fd_(fd), size_(size), stop_(stop),
      windowSize_(std::max<std::size_t>(windowSize, 2)), // a line end and what follows
      readSize_(firstReadSize == 0 ? windowSize_ : std::clamp<std::size_t>(firstReadSize, 2, windowSize_))
{
    // The window is never smaller than 2 bytes, so a borrowed buffer promised for fewer cannot
    // hold it: with windowSize 1 the window becomes 2 and gets memory of its own.
    if (buffer == nullptr || windowSize < 2) {
        ownBuffer_.reset(new char[windowSize_]);
        buffer = ownBuffer_.get();
    }
    data_ = buffer;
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
    while (p < size_) {
        if (p < start_ || p >= end_) {
            load(p);
            if (p >= end_) {
                return size_; // a read failed or stop is set
            }
        }
        const char* base = data_;
        const char* stop = base + (end_ - start_);
        const char* hit = findLineEnd(base + (p - start_), stop);
        if (hit < stop) {
            const std::uint64_t lineEnd = start_ + static_cast<std::uint64_t>(hit - base);
            // Counts a CR LF as one end: with the CR at 9 and the LF at 10 the result is 11. The
            // byte at hit is read first, because at may reload the window when the CR is its last
            // byte.
            return lineEnd + 1 + (*hit == '\r' && at(lineEnd + 1) == '\n');
        }
        p = end_;
    }
    return size_;
}

std::uint64_t FileWindow::nextLineStartingWith(std::uint64_t p, const char (&firsts)[3], std::uint64_t limit)
{
    const std::uint64_t end = std::min(size_, limit);
    std::uint64_t q = p + 1;
    while (q < end) {
        // The window holds q - 1 too, the byte that ends the line before.
        if (q - 1 < start_ || q >= end_) {
            // This is why a read asks for at least 2 bytes where the file has them: with one byte
            // the window would hold q - 1 but never q.
            load(q - 1);
            if (q >= end_) {
                return size_;
            }
        }
        const char* base = data_;
        const char* stop = base + (std::min(end_, end) - start_);
        const char* hit = findLineStartOf(base + (q - start_), stop, firsts);
        if (hit < stop) {
            return start_ + static_cast<std::uint64_t>(hit - base);
        }
        q = std::min(end_, end);
    }
    return end;
}

std::uint64_t FileWindow::previousLineStartingWith(std::uint64_t p, std::uint64_t begin, const char (&firsts)[3])
{
    std::uint64_t high = std::min(p, size_); // looks at the line starts in [begin + 1, high)
    while (high > begin + 1) {
        // Taken with the read size load is about to use, before load doubles it, so that a full
        // read from here reaches exactly to high.
        const std::uint64_t from = high - begin > readSize_ ? high - readSize_ : begin;
        if (from < start_ || high > end_) {
            load(from);
            if (high > end_) {
                return begin; // a read failed or stop is set
            }
        }
        const char* base = data_;
        const std::uint64_t low = from + 1;
        const char* hit = findLastLineStartOf(base + (low - start_), base + (high - start_), firsts);
        if (hit != nullptr) {
            return start_ + static_cast<std::uint64_t>(hit - base);
        }
        // The byte at from was not tested as a line start, since the byte before it was not looked
        // at; the next round ends with it.
        high = low;
    }
    return begin;
}

bool FileWindow::startsLine(std::uint64_t p, std::uint64_t begin)
{
    if (p <= begin) {
        return p == begin;
    }
    const int before = at(p - 1, true);
    return before == '\n' || (before == '\r' && at(p, true) != '\n');
}

std::uint64_t FileWindow::pieceEnd(std::uint64_t p, std::size_t length)
{
    for (std::size_t n = 0; n < length; ++n) {
        const int c = at(p);
        if (c < 0) {
            return p;
        }
        ++p;
        if (c == '\n') {
            return p;
        }
        if (c == '\r') {
            // The LF is taken even beyond length: "ab\r\n" with length 3 gives p + 4, so the next
            // piece does not begin with a stray LF.
            return p + (at(p) == '\n');
        }
    }
    return p;
}

std::uint64_t FileWindow::lineEndsIn(std::uint64_t from, std::uint64_t to)
{
    std::uint64_t ends = 0;
    to = std::min(to, size_);
    while (from < to) {
        if (from < start_ || from >= end_) {
            load(from);
            if (from >= end_) {
                return ends; // a read failed or stop is set
            }
        }
        const char* base = data_ + (from - start_);
        const auto n = static_cast<std::size_t>(std::min(to, end_) - from);
        ends += static_cast<std::uint64_t>(std::count(base, base + n, '\n'));
        // A CR ends a line unless an LF follows; for the last CR of the range
        // the byte after it is read, which may move the window: it is the last.
        for (const char* cr = std::find(base, base + n, '\r'); cr != base + n; cr = std::find(cr + 1, base + n, '\r')) {
            // The byte after the range decides but is not counted. For a CR at 0 and an LF at 1,
            // [0, 1) gives 0 and [1, 2) gives 1, so adjoining ranges add up.
            ends += cr + 1 < base + n ? cr[1] != '\n' : at(from + static_cast<std::uint64_t>(cr - base) + 1) != '\n';
        }
        from += n;
    }
    return ends;
}

bool FileWindow::lineStartBefore(std::uint64_t p, std::uint64_t limit, std::uint64_t& start)
{
    // Starts at p - 2, because a line end at p - 1 belongs to the line sought. In "ab\ncd\n" with
    // p 6, the LF at 2 is found and start is 3, which needs a limit of at least 3.
    for (std::uint64_t k = p - 1; k-- > 0;) {
        if (p - 1 - k > limit) {
            return false;
        }
        if (endsLine(k, true)) {
            start = k + 1;
            return true;
        }
    }
    start = 0;
    return true;
}

void FileWindow::load(std::uint64_t from)
{
    // Emptied first, so that each early return and a failed read leave a window that holds no
    // position.
    start_ = end_ = from;
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) {
        return;
    }
    if (from >= size_) {
        return;
    }
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(readSize_, size_ - from));
    // With a first read of 16 and a window of 100, the reads ask for 16, 32, 64 and then 100
    // bytes.
    readSize_ = std::min(windowSize_, readSize_ * 2);
    ssize_t got = -1;
    do {
        got = ::pread(fd_, data_, want, static_cast<off_t>(from));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        readError_ = errno;
    } else {
        end_ = from + static_cast<std::uint64_t>(got);
        bytesRead_ += static_cast<std::uint64_t>(got);
    }
}

} // namespace io
