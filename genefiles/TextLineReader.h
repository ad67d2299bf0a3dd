#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string_view>

#include "io/BlockLineReader.h"
#include "io/ByteSource.h"

namespace genefiles {

// Reads a text line by line, the way every reader of the system does:
// - a line ends at CR (an LF right after it belongs to that line end) or at an LF alone;
// - at most the first 80 characters of a line are returned; the rest is
//   skipped, unless the caller asks for it piece by piece (moreOfLine);
// - the text ends at the end of the data or at the first Ctrl-Z (0x1A);
// - a last line without a line end counts; a text that ends right after a line
//   end has no further (empty) line.
// Any byte, NUL included, is an ordinary character. Memory stays constant
// whatever the input: the one block buffer of a io::BlockLineReader, allocated
// once. A read error ends the text; failed() then tells it apart from a real
// end.
class TextLineReader {
public:
    static constexpr std::size_t maxLineLength = io::BlockLineReader::maxLineLength;
    static constexpr std::size_t defaultBlockSize = 64 * 1024;

    // Reads from `in`, which must outlive the reader. `blockSize` (at least 1)
    // is the size of each read from the source.
    explicit TextLineReader(std::istream& in, std::size_t blockSize = defaultBlockSize);

    // Reads from an open descriptor, which the caller keeps and closes; gzip
    // data (known by its first bytes) is decompressed on the way. A stop
    // signal (StopSignal.h) ends the text after the block being read.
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

    // The next line's first characters (at most 80, no line end) without
    // reading it, so that a reader may look at what a text opens with before
    // taking it apart; empty at the end.
    std::string_view peekLine();

    // Called after each block read from a descriptor with the bytes read so far;
    // returning false ends the text there, as stopped().
    void watchProgress(std::function<bool(std::uint64_t bytesRead)> progress) { progress_ = std::move(progress); }

    // True when the progress watcher ended the text (failed() is then true as well).
    bool stopped() const { return lines_.cancelled() && !stoppedBySignal_; }

    // True when the text ended because the source reported an error, or a stop
    // signal was recorded (StopSignal.h; EINTR).
    bool failed() const { return lines_.stopped(); }

    // The errno of that error (EIO for a stream error, ECANCELED when the
    // progress watcher ended the text), or 0.
    int errorNumber() const;

    // Why compressed data could not be decompressed, or empty.
    std::string_view damage() const { return lines_.damage(); }

    // After a Ctrl-Z ended the text: the bytes of the data after it, which are
    // left unread (the source is read on to count them); else 0.
    std::uint64_t bytesAfterEndMark() { return lines_.bytesAfterEndMark(); }

    // What the lines are read from.
    const io::ByteSource& source() const { return *source_; }

private:
    TextLineReader(std::unique_ptr<io::ByteSource> source, std::size_t blockSize, bool watched);

    std::unique_ptr<io::ByteSource> source_;
    std::function<bool(std::uint64_t)> progress_;
    io::BlockLineReader lines_;
    bool stoppedBySignal_ = false;
    bool linePending_ = false; // readLine() left the rest of a long line for moreOfLine()
};

} // namespace genefiles
