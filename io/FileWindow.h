#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace io {

// Whether `c` (a byte, or -1 past the end) ends a line: CR and LF, as the
// block line reader has them (a CR with an LF right after it is one line end).
constexpr bool isLineEndByte(int c)
{
    return c == '\r' || c == '\n';
}

// Random access to the bytes and lines of an open file, by position, read
// with pread(2) through one window of a fixed size: for the readers that jump
// (the cutter of a large file into parts, the viewer that reads only the
// lines it shows). The lines end as the block line reader's do: at an LF, at
// a CR alone, or at a CR and the LF after it. The descriptor stays the
// caller's; the window never moves its offset.
class FileWindow {
public:
    // `size`: the end of the bytes looked at. `stop`, when given, is looked at
    // before each read: once it is set every read gives nothing, as if the
    // file ended there. `firstReadSize`, when given (at least 2, at most the
    // window), is how much the first read takes; each read after takes twice
    // the one before up to the window's size, so that a reader that mostly
    // looks a few lines around one place copies little and touches little
    // memory, and one that walks far still reads in large blocks. `buffer`,
    // when given, is the window's memory, borrowed for its life (at least
    // `windowSize` bytes, whatever they hold); else it allocates its own.
    FileWindow(int fd, std::uint64_t size, std::size_t windowSize, const std::atomic<bool>* stop = nullptr,
               std::size_t firstReadSize = 0, char* buffer = nullptr);

    // The byte at `p`, or -1 past the end (or where a read fails or stop is
    // set: whoever reads the file in order reports that). `backward` loads the
    // window so that it ends at `p`, for a walk towards the start.
    int at(std::uint64_t p, bool backward = false)
    {
        if (p >= size_) {
            return -1;
        }
        if (p < start_ || p >= end_) {
            load(backward ? (p + 1 > readSize_ ? p + 1 - readSize_ : 0) : p);
            if (p < start_ || p >= end_) {
                return -1;
            }
        }
        return static_cast<unsigned char>(data_[p - start_]);
    }

    // The beginning of the line at `p`, up to `length` characters and not
    // past its line end, copied into `into` (which has room for `length`).
    std::string_view lineStart(std::uint64_t p, char* into, std::size_t length);

    // Where the line after the one that holds `p` starts (the size at the end).
    std::uint64_t nextLineStart(std::uint64_t p);

    // Where the first line after the one that holds `p` starts whose first
    // byte is one of `firsts` (the size when none): a vector at a time. With
    // `limit`, only lines that start before it are looked for (the limit when
    // none does), so that the search ends there.
    std::uint64_t nextLineStartingWith(std::uint64_t p, const char (&firsts)[3],
                                       std::uint64_t limit = UINT64_MAX);

    // Where the last line before `p` starts, after `begin`, whose first byte
    // is one of `firsts`: `begin` when there is none (a line starts there).
    std::uint64_t previousLineStartingWith(std::uint64_t p, std::uint64_t begin, const char (&firsts)[3]);

    // Whether a line starts at `p`, the text beginning at `begin` (a line
    // starts there); looks at the bytes before `p` walking backward.
    bool startsLine(std::uint64_t p, std::uint64_t begin);

    // Whether the byte at `p` ends a line: an LF, or a CR with no LF after it
    // (a CR's LF ends that line). `backward` as for at().
    bool endsLine(std::uint64_t p, bool backward = false)
    {
        const int c = at(p, backward);
        return c == '\n' || (c == '\r' && at(p + 1, backward) != '\n');
    }

    // Where a piece of at most `length` bytes of the line from `p` on ends, for
    // a reader that takes a long line in pieces (the viewer's rows): after the
    // line end when it comes within them (the LF of a CR LF too, even as the
    // byte after the `length`th), else after `length` bytes; the size at the end.
    std::uint64_t pieceEnd(std::uint64_t p, std::size_t length);

    // How many lines end in [from, to): the bytes k there for which endsLine(k).
    std::uint64_t lineEndsIn(std::uint64_t from, std::uint64_t to);

    // Where the line that holds the byte before `p` starts (`p` > 0), looked
    // for back at most `limit` bytes: after the last line end before that
    // byte, or 0 when the text begins within them; false when neither is
    // within `limit` bytes (a line longer than that).
    bool lineStartBefore(std::uint64_t p, std::uint64_t limit, std::uint64_t& start);

    std::uint64_t size() const { return size_; }
    // Every byte read so far (a window read again counts again).
    std::uint64_t bytesRead() const { return bytesRead_; }
    // The errno of the last read that failed, or 0.
    int readError() const { return readError_; }

private:
    void load(std::uint64_t from);

    int fd_;
    std::uint64_t size_;
    const std::atomic<bool>* stop_;
    std::unique_ptr<char[]> ownBuffer_; // none when borrowed
    char* data_;                        // windowSize_ bytes, touched only as far as the reads fill them
    std::size_t windowSize_;
    std::size_t readSize_; // of the next read
    std::uint64_t start_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t bytesRead_ = 0;
    int readError_ = 0;
};

} // namespace io
