#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string_view>

namespace genefiles {

// Reads a text line by line, the way every reader of the system does:
// - a line ends at CR (an LF right after it belongs to that line end) or at an LF alone;
// - at most the first 80 characters of a line are returned; the rest is
//   skipped, unless the caller asks for it piece by piece (moreOfLine);
// - the text ends at the end of the data or at the first Ctrl-Z (0x1A);
// - a last line without a line end counts; a text that ends right after a line
//   end has no further (empty) line.
// Any byte, NUL included, is an ordinary character. Memory stays constant
// whatever the input: one block buffer, allocated once, and one line buffer.
// A read error ends the text; failed() then tells it apart from a real end.
class TextLineReader {
public:
    static constexpr std::size_t maxLineLength = 80;
    static constexpr std::size_t defaultBlockSize = 64 * 1024;

    // Reads from `in`, which must outlive the reader. `blockSize` (at least 1)
    // is the size of each read from the source.
    explicit TextLineReader(std::istream& in, std::size_t blockSize = defaultBlockSize);

    // Reads from an open descriptor, which the caller keeps and closes.
    explicit TextLineReader(int fd, std::size_t blockSize = defaultBlockSize);

    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // True when no line is left: the data is used up, a Ctrl-Z was reached or a
    // read failed. Tested before each line, as in `while (!r.atEnd()) r.readLine();`.
    bool atEnd();

    // The next line without its line end, at most 80 characters. At the end it
    // returns an empty line (and atEnd() stays true). The view is valid until
    // the next call on the reader.
    std::string_view readLine();

    // Reads the next line into `line`; false, with `line` empty, when the text
    // had already ended.
    bool nextLine(std::string_view& line);

    // The characters of the line just read beyond the 80 it returned, one
    // piece (never empty) per call, in order; false once the line is used up.
    // A line's rest that is not asked for is skipped by the next line read.
    // The piece is valid until the next call on the reader.
    bool moreOfLine(std::string_view& piece);

    // Called after each block read from a descriptor with the bytes read so far;
    // returning false ends the text there, as stopped().
    void watchProgress(std::function<bool(std::uint64_t bytesRead)> progress) { progress_ = std::move(progress); }

    // True when the progress watcher ended the text (failed() is then true as well).
    bool stopped() const { return stopped_; }

    // True when the text ended because the source reported an error, or a stop
    // signal was recorded (StopSignal.h; EINTR).
    bool failed() const { return errorNumber_ != 0; }

    // The errno of that error (EIO for a stream error), or 0.
    int errorNumber() const { return errorNumber_; }

private:
    bool fill();                // false when no byte could be added
    bool peekByte(char& c);     // the next byte without consuming it
    void endLineAt(char stop);  // consumes the CR or LF that ends a line; Ctrl-Z ends the text

    std::istream* stream_ = nullptr;
    int fd_ = -1;
    std::size_t blockSize_;
    std::unique_ptr<char[]> block_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool sourceDone_ = false;
    bool textEnded_ = false;
    bool pendingLf_ = false;    // a CR ended the last line: an LF right after it is part of that end
    bool restPending_ = false;  // the last line has characters beyond the 80 returned, not yet read
    int errorNumber_ = 0;
    std::function<bool(std::uint64_t)> progress_;
    std::uint64_t bytesRead_ = 0;
    bool stopped_ = false;
    std::array<char, maxLineLength> line_{};
};

} // namespace genefiles
