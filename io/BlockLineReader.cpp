/*
 * Cuts a byte source into text lines of which at most 80 characters count, reading it block by
 * block and handing out views into its own buffer instead of copies. The line methods scan from
 * pos_ to end_; when a line runs over the block's end, its start moves to just before blockStart_
 * and the next block is read behind it. Reads go through readSource, which records end, failure
 * and cancellation, except the count of what follows a Ctrl-Z. A returned view holds only until a
 * later call moves or refills the buffer.
 */
#include "io/BlockLineReader.h"

namespace io {

// With `storage` given, ownStorage_ stays null and that memory must outlive the reader. The block
// size is at least 1, since a read of zero bytes would look like the end of the source.
BlockLineReader::BlockLineReader(ByteSource& source, std::size_t blockSize, Progress progress,
                                 std::uint64_t progressInterval, std::size_t lookAheadRoom, char* storage)
    : source_(source),
      progress_(std::move(progress)),
      progressInterval_(progressInterval),
      blockSize_(std::max<std::size_t>(blockSize, 1)),
      roomSize_(std::max(blockSize_, lookAheadRoom)),
      ownStorage_(storage != nullptr ? nullptr : new char[storageSize(blockSize, lookAheadRoom)]()),
      blockStart_(alignedBlockStart(storage != nullptr ? storage : ownStorage_.get())),
      pos_(blockStart_),
      end_(blockStart_)
{
}

// Leaves maxLineLength bytes free before the block for a carried line start, then rounds up. With
// an alignment of 64 and `front` at 100, (64 - 36) % 64 adds 28; the outer remainder makes an
// aligned `front` add 0, not 64.
char* BlockLineReader::alignedBlockStart(char* storage)
{
    const auto front = reinterpret_cast<std::uintptr_t>(storage) + maxLineLength;
    return storage + (maxLineLength + (blockAlignment - front % blockAlignment) % blockAlignment);
}

// Loops because a fresh block can hold nothing to read: only the LF of a CR LF pair split between
// two blocks, or a Ctrl-Z first. pendingLf_ is cleared only once a byte is there to compare.
bool BlockLineReader::moreData()
{
    for (;;) {
        if (pos_ != end_ && *pos_ == textEndMark) {
            endData(pos_);
        }
        if (pos_ != end_) {
            return true;
        }
        if (sourceDone_) {
            return false;
        }
        refill();
        if (pendingLf_ && pos_ != end_) {
            pos_ += *pos_ == '\n';
            pendingLf_ = false;
        }
    }
}

// `kept` must not exceed maxLineLength, the room before the block. The bytes move before refill()
// overwrites them, and memmove is needed because a short block can overlap its destination.
const char* BlockLineReader::carryIntoNextBlock(const char* lineStart, std::size_t kept)
{
    char* keptStart = blockStart_ - kept;
    std::memmove(keptStart, lineStart, kept);
    refill();
    return keptStart;
}

// With 30 characters left in one block and the line end 10 into the next, the view starts 30 bytes
// before blockStart_ and is 40 long.
std::string_view BlockLineReader::readSplitLine()
{
    if (atEnd()) {
        return {};
    }
    const char* lineStart = pos_;
    const char* scanFrom = pos_;
    for (;;) {
        const char* lineEnd = findLineStop(scanFrom, end_);
        if (lineEnd != end_ && *lineEnd == textEndMark) {
            endData(lineEnd);
        }
        if (lineEnd != end_) {
            const std::string_view line{lineStart, std::min(static_cast<std::size_t>(lineEnd - lineStart), maxLineLength)};
            passLineEnd(lineEnd);
            return line;
        }
        const std::size_t kept = std::min(static_cast<std::size_t>(end_ - lineStart), maxLineLength);
        if (sourceDone_) {
            pos_ = end_; // a last line without a line end
            return {lineStart, kept};
        }
        // Keep the part of the line that counts and read on; what lies beyond
        // 80 characters is only scanned for the end.
        lineStart = carryIntoNextBlock(lineStart, kept);
        scanFrom = blockStart_;
    }
}

// Consumes nothing. The view can be longer than `count`, or shorter when the data end or `count`
// exceeds roomSize_.
std::string_view BlockLineReader::lookAhead(std::size_t count)
{
    if (atEnd()) {
        return {};
    }
    count = std::min(count, roomSize_);
    if (static_cast<std::size_t>(end_ - pos_) < count && !sourceDone_) {
        // What is at hand moves to the block's start, the rest is read after it.
        const std::size_t atHand = static_cast<std::size_t>(end_ - pos_);
        std::memmove(blockStart_, pos_, atHand);
        pos_ = blockStart_;
        end_ = blockStart_ + atHand;
        // A source may return less than asked, so this repeats; `count` is at most roomSize_, so
        // room is left on each pass.
        while (static_cast<std::size_t>(end_ - pos_) < count && !sourceDone_) {
            char* const into = blockStart_ + (end_ - blockStart_);
            const std::size_t got =
                readSource(into, std::min(blockSize_, roomSize_ - static_cast<std::size_t>(end_ - blockStart_)));
            end_ += got;
            // Nothing after a Ctrl-Z is read.
            if (const void* mark = std::memchr(into, textEndMark, got); mark != nullptr) {
                endData(static_cast<const char*>(mark));
            }
        }
    }
    if (const void* mark = std::memchr(pos_, textEndMark, static_cast<std::size_t>(end_ - pos_)); mark != nullptr) {
        endData(static_cast<const char*>(mark));
    }
    return {pos_, static_cast<std::size_t>(end_ - pos_)};
}

// Looking at 81 characters tells a full line from a longer one: 80 characters and a line end come
// back whole, while an 81st character sets restPending_.
std::string_view BlockLineReader::readLineStart()
{
    if (atEnd()) {
        return {};
    }
    const char* lineStart = pos_;
    const char* scanFrom = pos_;
    for (;;) {
        // No need to look further than one character past what the line keeps.
        const char* limit = std::min(end_, lineStart + maxLineLength + 1);
        const char* stop = findLineStop(scanFrom, limit);
        if (stop == limit && static_cast<std::size_t>(limit - lineStart) > maxLineLength) {
            pos_ = lineStart + maxLineLength; // a longer line: the rest is for moreOfLine()
            restPending_ = true;
            return {lineStart, maxLineLength};
        }
        if (stop != end_) {
            const std::string_view line{lineStart, static_cast<std::size_t>(stop - lineStart)};
            if (*stop == textEndMark) {
                endData(stop);
                pos_ = end_;
            } else {
                passLineEnd(stop);
            }
            return line;
        }
        const std::size_t kept = static_cast<std::size_t>(end_ - lineStart);
        if (sourceDone_) {
            pos_ = end_; // a last line without a line end
            return {lineStart, kept};
        }
        // Fewer than 81 characters are here: keep them and read on, so that
        // the line's start stays contiguous.
        lineStart = carryIntoNextBlock(lineStart, kept);
        scanFrom = blockStart_;
    }
}

// For a 200-character line within one block, readLineStart() gives 80, the first call here 120,
// and the second passes the line end and returns false. Until then pos_ is still inside the line.
bool BlockLineReader::moreOfLine(std::string_view& piece)
{
    while (restPending_) {
        if (pos_ == end_) {
            if (sourceDone_) {
                break; // a last line without a line end
            }
            refill();
            continue;
        }
        const char* stop = findLineStop(pos_, end_);
        if (stop != pos_) {
            piece = {pos_, static_cast<std::size_t>(stop - pos_)};
            pos_ = stop;
            return true;
        }
        if (*stop == textEndMark) {
            endData(stop);
        } else {
            passLineEnd(stop);
        }
        break;
    }
    restPending_ = false;
    piece = {};
    return false;
}

// Reads the source to its end, overwriting the block, so earlier views are lost. A repeated call
// returns the same total, and a read error just ends the count.
std::uint64_t BlockLineReader::bytesAfterEndMark()
{
    if (!endMarkFound_) {
        return 0;
    }
    while (restAfterMark_) {
        const std::ptrdiff_t got = source_.read(blockStart_, blockSize_);
        if (got <= 0) {
            restAfterMark_ = false;
            break;
        }
        leftAfterMark_ += static_cast<std::uint64_t>(got);
        bytesRead_ += static_cast<std::uint64_t>(got);
    }
    pos_ = end_ = blockStart_; // the block's bytes are the rest's now
    return leftAfterMark_;
}

// Both pointers are reset first, so a read that gives nothing leaves an empty block.
void BlockLineReader::refill()
{
    pos_ = end_ = blockStart_;
    end_ += readSource(blockStart_, blockSize_);
}

// Returns 0 for end, failure and cancellation alike; each sets sourceDone_, so the source is not
// asked again from here.
std::size_t BlockLineReader::readSource(char* into, std::size_t size)
{
    if (sourceDone_) {
        return 0;
    }
    const std::ptrdiff_t got = source_.read(into, size);
    if (got < 0) {
        readFailed_ = true;
        errorNumber_ = source_.errorNumber();
        damage_ = source_.damage();
        sourceDone_ = true;
        return 0;
    }
    if (got == 0) {
        sourceDone_ = true;
        return 0;
    }
    bytesRead_ += static_cast<std::uint64_t>(got);
    // The interval counts bytes delivered, but the callback gets the source's own consumed count.
    // With an interval of 1000 and reads of 400, it is called at 1200 and 2400.
    if (progress_ && bytesRead_ - lastProgress_ >= progressInterval_) {
        lastProgress_ = bytesRead_;
        // On cancellation the bytes just read are dropped, though bytesRead_ already counts them.
        if (!progress_(source_.bytesConsumed())) {
            cancelled_ = true;
            sourceDone_ = true;
            return 0;
        }
    }
    return static_cast<std::size_t>(got);
}

} // namespace io
