/*
 * Hands out lines cut to maxLineLength on top of a block reader, which does the reading and finds
 * the line ends. A flag shared by the methods records that the current line may have an unread
 * rest; each read of a new line goes through atEnd(), which drops that rest first.
 */
#include "genefiles/TextLineReader.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "io/StopSignal.h"

namespace genefiles {

TextLineReader::TextLineReader(std::istream& in, std::size_t blockSize)
    : TextLineReader(io::streamSource(in), blockSize, false)
{
}

TextLineReader::TextLineReader(int fd, std::size_t blockSize)
    : TextLineReader(io::openByteSource(fd), blockSize, true)
{
}

// Only a descriptor's reads are watched; the watcher is asked after every block.
TextLineReader::TextLineReader(std::unique_ptr<io::ByteSource> source, std::size_t blockSize, bool watched)
    : source_(std::move(source)),
      lines_(*source_, blockSize,
             watched ? io::BlockLineReader::Progress([this](std::uint64_t bytesRead) {
                 // The signal is noted before the read is cancelled, so that it can be told from a
                 // cancel by the progress watcher.
                 if (io::stopRequested()) {
                     stoppedBySignal_ = true;
                     return false;
                 }
                 return !progress_ || progress_(bytesRead);
             })
                     : io::BlockLineReader::Progress(),
             1, maxLineLength + 1)
{
}

int TextLineReader::errorNumber() const
{
    // A signal also leaves the line reader cancelled, so testing that first would report ECANCELED
    // instead of EINTR.
    if (stoppedBySignal_) {
        return EINTR;
    }
    if (lines_.cancelled()) {
        return ECANCELED;
    }
    return lines_.readFailed() ? (lines_.errorNumber() != 0 ? lines_.errorNumber() : EIO) : 0;
}

bool TextLineReader::atEnd()
{
    // This moves past the rest of the line, so moreOfLine() gives nothing once atEnd() was called.
    if (linePending_) {
        lines_.skipRestOfLine();
        linePending_ = false;
    }
    return lines_.atEnd();
}

std::string_view TextLineReader::readLine()
{
    if (atEnd()) {
        return {};
    }
    linePending_ = true;
    return lines_.readLineStart();
}

std::string_view TextLineReader::peekLine()
{
    if (atEnd()) {
        return {};
    }
    // Nothing is consumed, so a readLine() after this starts at the same line.
    const std::string_view ahead = lines_.lookAhead(maxLineLength + 1).substr(0, maxLineLength);
    return ahead.substr(0, static_cast<std::size_t>(io::findLineStop(ahead.data(), ahead.data() + ahead.size()) -
                                                    ahead.data()));
}

bool TextLineReader::nextLine(std::string_view& line)
{
    // Tested first because readLine() returns an empty view both for a blank line and at the end.
    if (atEnd()) {
        line = {};
        return false;
    }
    line = readLine();
    return true;
}

bool TextLineReader::moreOfLine(std::string_view& piece)
{
    if (!linePending_ || !lines_.moreOfLine(piece)) {
        linePending_ = false;
        piece = {};
        return false;
    }
    return true;
}

} // namespace genefiles
