#include "genefiles/TextLineReader.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "io/StopSignal.h"

namespace genefiles {

namespace {

// A descriptor read with read(2) that looks for a stop signal before each
// read, so that a read cut short by the signal ends the text (EINTR) instead
// of waiting on, and that waits on a non-blocking pipe instead of spinning.
class StoppableDescriptorSource final : public ByteSource {
public:
    explicit StoppableDescriptorSource(int fd) : fd_(fd) {}

    std::ptrdiff_t read(char* into, std::size_t size) override
    {
        for (;;) {
            if (stopRequested()) {
                failWith(EINTR);
                return -1;
            }
            const ssize_t n = ::read(fd_, into, size);
            if (n >= 0) {
                consumed_ += static_cast<std::uint64_t>(n);
                return n;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, -1) >= 0 || errno == EINTR) {
                    continue;
                }
            }
            failWith(errno != 0 ? errno : EIO);
            return -1;
        }
    }

    std::uint64_t bytesConsumed() const override { return consumed_; }

private:
    int fd_;
    std::uint64_t consumed_ = 0;
};

} // namespace

TextLineReader::TextLineReader(std::istream& in, std::size_t blockSize)
    : TextLineReader(streamSource(in), blockSize, false)
{
}

TextLineReader::TextLineReader(int fd, std::size_t blockSize)
    : TextLineReader(std::make_unique<StoppableDescriptorSource>(fd), blockSize, true)
{
}

// Only a descriptor's reads are watched; the watcher is asked after every block.
TextLineReader::TextLineReader(std::unique_ptr<ByteSource> source, std::size_t blockSize, bool watched)
    : source_(std::move(source)),
      lines_(*source_, blockSize,
             watched ? BlockLineReader::Progress([this](std::uint64_t bytesRead) {
                 return !progress_ || progress_(bytesRead);
             })
                     : BlockLineReader::Progress(),
             1)
{
}

int TextLineReader::errorNumber() const
{
    if (lines_.cancelled()) {
        return ECANCELED;
    }
    return lines_.readFailed() ? (lines_.errorNumber() != 0 ? lines_.errorNumber() : EIO) : 0;
}

bool TextLineReader::atEnd()
{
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

bool TextLineReader::nextLine(std::string_view& line)
{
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
