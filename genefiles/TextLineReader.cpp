#include "genefiles/TextLineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "io/StopSignal.h"

namespace genefiles {

namespace {

constexpr char carriageReturn = '\r';
constexpr char lineFeed = '\n';
constexpr char ctrlZ = '\x1a';

constexpr std::array<bool, 256> makeLineStopTable()
{
    std::array<bool, 256> table{};
    table[static_cast<unsigned char>(carriageReturn)] = true;
    table[static_cast<unsigned char>(lineFeed)] = true;
    table[static_cast<unsigned char>(ctrlZ)] = true;
    return table;
}

// The bytes that end a line (CR, LF) or the whole text (Ctrl-Z).
constexpr std::array<bool, 256> lineStop = makeLineStopTable();

const char* findLineStop(const char* p, const char* end)
{
    while (p != end && !lineStop[static_cast<unsigned char>(*p)]) {
        ++p;
    }
    return p;
}

} // namespace

TextLineReader::TextLineReader(std::istream& in, std::size_t blockSize)
    : stream_(&in), blockSize_(blockSize > 0 ? blockSize : 1), block_(new char[blockSize_])
{
}

TextLineReader::TextLineReader(int fd, std::size_t blockSize)
    : fd_(fd), blockSize_(blockSize > 0 ? blockSize : 1), block_(new char[blockSize_])
{
}

bool TextLineReader::fill()
{
    if (sourceDone_) {
        return false;
    }
    pos_ = 0;
    end_ = 0;
    if (stream_ != nullptr) {
        stream_->read(block_.get(), static_cast<std::streamsize>(blockSize_));
        const auto n = stream_->gcount();
        if (n > 0) {
            end_ = static_cast<std::size_t>(n);
            return true;
        }
        // A stream that was never usable (failbit without end of file) counts as a read error.
        if (stream_->bad() || (stream_->fail() && !stream_->eof())) {
            errorNumber_ = EIO;
        }
        sourceDone_ = true;
        return false;
    }
    for (;;) {
        if (stopRequested()) {
            errorNumber_ = EINTR;
            break;
        }
        const ssize_t n = ::read(fd_, block_.get(), blockSize_);
        if (n > 0) {
            bytesRead_ += static_cast<std::uint64_t>(n);
            if (progress_ && !progress_(bytesRead_)) {
                stopped_ = true;
                errorNumber_ = ECANCELED;
                break;
            }
            end_ = static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            break;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A non-blocking pipe handed in by a caller: wait for data instead of spinning.
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, -1) >= 0 || errno == EINTR) {
                continue;
            }
        }
        errorNumber_ = errno != 0 ? errno : EIO;
        break;
    }
    sourceDone_ = true;
    return false;
}

bool TextLineReader::peekByte(char& c)
{
    if (pos_ == end_ && !fill()) {
        return false;
    }
    c = block_[pos_];
    return true;
}

void TextLineReader::endLineAt(char stop)
{
    if (stop == carriageReturn) {
        ++pos_;
        pendingLf_ = true;
    } else if (stop == lineFeed) {
        ++pos_;
    } else {
        textEnded_ = true; // Ctrl-Z: nothing after it is read
    }
}

bool TextLineReader::moreOfLine(std::string_view& piece)
{
    while (restPending_) {
        if (pos_ == end_ && !fill()) {
            break; // a last line without a line end
        }
        const char* const start = block_.get() + pos_;
        const char* const p = findLineStop(start, block_.get() + end_);
        if (p != start) {
            piece = {start, static_cast<std::size_t>(p - start)};
            pos_ = static_cast<std::size_t>(p - block_.get());
            return true;
        }
        endLineAt(*p);
        break;
    }
    restPending_ = false;
    piece = {};
    return false;
}

bool TextLineReader::atEnd()
{
    if (restPending_) {
        std::string_view skipped;
        while (moreOfLine(skipped)) {
        }
    }
    if (textEnded_) {
        return true;
    }
    char c = 0;
    if (pendingLf_) {
        pendingLf_ = false;
        if (peekByte(c) && c == lineFeed) {
            ++pos_;
        }
    }
    if (!peekByte(c) || c == ctrlZ) {
        textEnded_ = true;
    }
    return textEnded_;
}

std::string_view TextLineReader::readLine()
{
    if (atEnd()) {
        return {};
    }
    std::size_t kept = 0;
    for (;;) {
        if (pos_ == end_ && !fill()) {
            break; // a last line without a line end
        }
        const char* const start = block_.get() + pos_;
        const char* const e = block_.get() + end_;
        // No need to look further than one character past what the line can keep.
        const char* const p = findLineStop(start, start + std::min(end_ - pos_, maxLineLength - kept + 1));
        const auto found = static_cast<std::size_t>(p - start);
        const auto take = std::min(found, maxLineLength - kept);
        std::memcpy(line_.data() + kept, start, take);
        kept += take;
        pos_ += take;
        if (take < found) {
            restPending_ = true; // the rest is skipped or handed out by moreOfLine
            break;
        }
        if (p != e) {
            endLineAt(*p);
            break;
        }
    }
    return {line_.data(), kept};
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

} // namespace genefiles
