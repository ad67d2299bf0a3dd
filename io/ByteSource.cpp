#include "io/ByteSource.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include "io/BgzfSource.h"
#include "io/FileResult.h"
#include "io/ParallelInflate.h"
#include "io/StopSignal.h"

namespace io {

namespace {

constexpr unsigned char gzipMagic0 = 0x1f;
constexpr unsigned char gzipMagic1 = 0x8b;

constexpr std::string_view truncatedReason = "unexpected end of the compressed data";
constexpr std::string_view brokenReason = "invalid compressed data";
constexpr std::string_view checksumReason = "checksum error in the compressed data";
constexpr std::string_view headerReason = "invalid gzip header";
constexpr std::string_view trailingReason = "unexpected data after the compressed data";
constexpr std::string_view reservedFlagsReason = "reserved flags set in a gzip header";
constexpr std::string_view headerChecksumReason = "checksum error in a gzip header";
constexpr std::string_view missingEndBlockNote =
    "the BGZF end-of-file block is missing: the file may have been cut short";

// Watches a descriptor read in order for the end of a regular file coming
// before the size it had when reading began: a file cut short while it is
// read ends with an error instead of a silent partial result.
class ShrinkWatch {
public:
    explicit ShrinkWatch(int fd) : ShrinkWatch(fd, ::lseek(fd, 0, SEEK_CUR)) {}

    // Reading from `offset` on (with pread(2): the file offset is not the reader's).
    ShrinkWatch(int fd, off_t offset)
    {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && offset >= 0) {
            sizeAtStart_ = static_cast<std::uint64_t>(st.st_size);
            offset_ = static_cast<std::uint64_t>(offset);
        }
    }

    void advance(std::uint64_t bytes) { offset_ += bytes; }

    // At the end of the data: whether the file is shorter now than when its
    // reading began, and ended before that size. (A file whose size says more
    // than it gives, as some of /sys, stays the size it was.)
    bool shrank(int fd) const
    {
        if (offset_ >= sizeAtStart_) {
            return false;
        }
        struct stat st {};
        return ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) < sizeAtStart_;
    }

private:
    std::uint64_t sizeAtStart_ = 0; // 0 for anything but a regular file
    std::uint64_t offset_ = 0;
};

// The header of a gzip member (RFC 1952), read as its bytes come, however
// they are split: ten fixed bytes, then as the flags say an extra field, a
// file name, a comment and the header's own CRC (its low 16 bits).
class GzipHeaderReader {
public:
    enum class Result { more, done, broken };

    // Takes header bytes from [p, end) and moves `p` past them: done once the
    // header is whole, with `p` at the deflate data.
    Result take(const unsigned char*& p, const unsigned char* end)
    {
        while (p < end) {
            switch (stage_) {
            case Stage::fixed:
                fixed_[got_++] = *p;
                crcOf(p++, 1);
                if (got_ == fixed_.size()) {
                    if (fixed_[0] != gzipMagic0 || fixed_[1] != gzipMagic1 || fixed_[2] != 8) {
                        return fail(headerReason);
                    }
                    if ((fixed_[3] & reservedFlags) != 0) {
                        return fail(reservedFlagsReason);
                    }
                    next(Stage::extraLength);
                }
                break;
            case Stage::extraLength:
                extraLength_ |= static_cast<std::size_t>(*p) << (8 * got_++);
                crcOf(p++, 1);
                if (got_ == 2) {
                    extra_.reserve(extraLength_);
                    next(Stage::extra);
                }
                break;
            case Stage::extra: {
                const std::size_t n = std::min<std::size_t>(extraLength_ - extra_.size(), end - p);
                extra_.append(reinterpret_cast<const char*>(p), n);
                crcOf(p, n);
                p += n;
                if (extra_.size() == extraLength_) {
                    readExtra();
                    next(Stage::name);
                }
                break;
            }
            case Stage::name:
            case Stage::comment: {
                const auto* zero = static_cast<const unsigned char*>(std::memchr(p, 0, end - p));
                const unsigned char* stop = zero != nullptr ? zero + 1 : end;
                crcOf(p, stop - p);
                p = stop;
                if (zero != nullptr) {
                    next(stage_ == Stage::name ? Stage::comment : Stage::headerCrc);
                }
                break;
            }
            case Stage::headerCrc:
                storedCrc_ |= static_cast<std::uint32_t>(*p++) << (8 * got_++);
                if (got_ == 2) {
                    if (storedCrc_ != (crc_ & 0xFFFFu)) {
                        return fail(headerChecksumReason);
                    }
                    next(Stage::done);
                }
                break;
            case Stage::done: break;
            }
            if (stage_ == Stage::done) {
                return Result::done;
            }
        }
        return stage_ == Stage::done ? Result::done : Result::more;
    }

    std::string_view damage() const { return damage_; }
    // Whether the header has a BGZF "BC" subfield (the block's size).
    bool bgzf() const { return bgzf_; }

private:
    enum class Stage { fixed, extraLength, extra, name, comment, headerCrc, done };
    static constexpr unsigned char extraFlag = 0x04;
    static constexpr unsigned char nameFlag = 0x08;
    static constexpr unsigned char commentFlag = 0x10;
    static constexpr unsigned char headerCrcFlag = 0x02;
    static constexpr unsigned char reservedFlags = 0xE0;

    // Moves on to `stage`, or past it when the flags leave it out.
    void next(Stage stage)
    {
        got_ = 0;
        const unsigned char flags = fixed_[3];
        if (stage == Stage::extraLength && (flags & extraFlag) == 0) {
            stage = Stage::name;
        }
        if (stage == Stage::extra && extraLength_ == 0) {
            stage = Stage::name;
        }
        if (stage == Stage::name && (flags & nameFlag) == 0) {
            stage = Stage::comment;
        }
        if (stage == Stage::comment && (flags & commentFlag) == 0) {
            stage = Stage::headerCrc;
        }
        if (stage == Stage::headerCrc && (flags & headerCrcFlag) == 0) {
            stage = Stage::done;
        }
        stage_ = stage;
    }

    void readExtra()
    {
        // Subfields: two ID bytes, a 16-bit length, the data.
        for (std::size_t at = 0; at + 4 <= extra_.size();) {
            const std::size_t length = static_cast<unsigned char>(extra_[at + 2]) |
                                       static_cast<std::size_t>(static_cast<unsigned char>(extra_[at + 3])) << 8;
            if (extra_[at] == 'B' && extra_[at + 1] == 'C' && length == 2) {
                bgzf_ = true;
            }
            at += 4 + length;
        }
    }

    void crcOf(const unsigned char* p, std::size_t n)
    {
        if ((fixed_[3] & headerCrcFlag) != 0 || stage_ == Stage::fixed) {
            crc_ = crc32_gzip_refl(crc_, p, n);
        }
    }

    Result fail(std::string_view reason)
    {
        damage_ = reason;
        return Result::broken;
    }

    Stage stage_ = Stage::fixed;
    std::array<unsigned char, 10> fixed_{};
    std::size_t got_ = 0;
    std::size_t extraLength_ = 0;
    std::string extra_;
    std::uint32_t crc_ = 0;
    std::uint32_t storedCrc_ = 0;
    bool bgzf_ = false;
    std::string_view damage_;
};

// Waits until `fd` has data or its end (or an error the read then reports),
// looking now and then at `cancel` and the stop signal: false once either says stop.
bool waitReadable(int fd, const std::atomic<bool>& cancel)
{
    for (;;) {
        if (cancel.load(std::memory_order_relaxed) || stopRequested()) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready > 0 || (ready < 0 && errno != EINTR)) {
            return true;
        }
    }
}

// read(2) that retries after a signal, unless it was a stop signal, and waits
// on a non-blocking pipe instead of spinning. With `cancel`, a read never
// blocks for long: it waits for data as waitReadable does (ECANCELED when
// told to stop). -1 with errno set on failure.
ssize_t readDescriptor(int fd, char* into, std::size_t size, const std::atomic<bool>* cancel)
{
    for (;;) {
        if (cancel != nullptr && !waitReadable(fd, *cancel)) {
            errno = stopRequested() ? EINTR : ECANCELED;
            return -1;
        }
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0) {
            return got;
        }
        if (errno == EINTR) {
            if (stopRequested()) {
                return -1;
            }
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (cancel != nullptr) {
                continue;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, -1) >= 0 || (errno == EINTR && !stopRequested())) {
                continue;
            }
            errno = EINTR;
        }
        return -1;
    }
}

// A descriptor read as it is, after bytes that were read ahead to look at.
class DescriptorSource final : public ByteSource {
public:
    DescriptorSource(int fd, std::string ahead, const std::atomic<bool>* cancel = nullptr)
        : fd_(fd), ahead_(std::move(ahead)), consumed_(ahead_.size()), cancel_(cancel), watch_(fd)
    {
    }

    std::ptrdiff_t read(char* into, std::size_t size) override
    {
        if (failed()) {
            return -1;
        }
        std::size_t given = 0;
        if (!ahead_.empty()) {
            // The bytes read ahead, and the rest of this read from the descriptor,
            // so that the blocks a reader sees do not depend on the look ahead.
            given = std::min(size, ahead_.size());
            std::memcpy(into, ahead_.data(), given);
            ahead_.erase(0, given);
            if (given == size) {
                return static_cast<std::ptrdiff_t>(given);
            }
        }
        const ssize_t got = readDescriptor(fd_, into + given, size - given, cancel_);
        if (got < 0) {
            failWith(errno != 0 ? errno : EIO);
            return given > 0 ? static_cast<std::ptrdiff_t>(given) : -1;
        }
        if (got == 0 && given == 0 && watch_.shrank(fd_)) {
            failWith(shrankWhileReadReason);
            return -1;
        }
        consumed_ += static_cast<std::uint64_t>(got);
        watch_.advance(static_cast<std::uint64_t>(got));
        return static_cast<std::ptrdiff_t>(given) + got;
    }

    std::uint64_t bytesConsumed() const override { return consumed_ - ahead_.size(); }

private:
    int fd_;
    std::string ahead_;
    std::uint64_t consumed_ = 0; // includes the bytes read ahead
    const std::atomic<bool>* cancel_;
    ShrinkWatch watch_;
};

class FileRangeSource final : public ByteSource {
public:
    FileRangeSource(int fd, std::uint64_t begin, std::uint64_t end) : fd_(fd), next_(begin), begin_(begin), end_(end) {}

    std::ptrdiff_t read(char* into, std::size_t size) override
    {
        if (failed()) {
            return -1;
        }
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - next_));
        if (want == 0) {
            return 0;
        }
        for (;;) {
            const ssize_t got = ::pread(fd_, into, want, static_cast<off_t>(next_));
            if (got >= 0) {
                if (got == 0) {
                    failWith(shrankWhileReadReason); // its size said the bytes were there
                    return -1;
                }
                next_ += static_cast<std::uint64_t>(got);
                return got;
            }
            if (errno != EINTR) {
                failWith(errno);
                return -1;
            }
        }
    }

    std::uint64_t bytesConsumed() const override { return next_ - begin_; }

private:
    int fd_;
    std::uint64_t next_;
    std::uint64_t begin_;
    std::uint64_t end_;
};

// gzip input, decompressed with ISA-L straight into the reader's block.
class GzipSource final : public ByteSource {
public:
    // With `at`, the file is read with pread(2) from there on and its offset left alone.
    GzipSource(int fd, std::string ahead, const std::atomic<bool>* cancel, std::optional<std::uint64_t> at = {})
        : fd_(fd), cancel_(cancel), at_(at), watch_(at ? ShrinkWatch(fd, static_cast<off_t>(*at)) : ShrinkWatch(fd)),
          input_(new unsigned char[inputSize]), state_(std::make_unique<inflate_state>())
    {
        std::memcpy(input_.get(), ahead.data(), ahead.size());
        consumed_ = ahead.size();
        state_->next_in = input_.get();
        state_->avail_in = static_cast<std::uint32_t>(ahead.size());
        header_.emplace();
    }

    std::ptrdiff_t read(char* into, std::size_t size) override
    {
        if (failed()) {
            return -1;
        }
        std::size_t produced = 0;
        while (produced == 0 && !finished_) {
            if (betweenMembers_) {
                if (!nextMember()) {
                    break;
                }
                continue;
            }
            if (state_->avail_in == 0 && !inputEnded_ && !refill()) {
                return -1;
            }
            if (header_) {
                if (!readHeader()) {
                    return -1;
                }
                continue;
            }
            state_->next_out = reinterpret_cast<std::uint8_t*>(into);
            state_->avail_out =
                static_cast<std::uint32_t>(std::min<std::size_t>(size, std::numeric_limits<std::uint32_t>::max()));
            const int status = isal_inflate(state_.get());
            produced = static_cast<std::size_t>(reinterpret_cast<char*>(state_->next_out) - into);
            if (status < 0) {
                failWith(reasonFor(status));
                return produced > 0 ? static_cast<std::ptrdiff_t>(produced) : -1;
            }
            if (state_->block_state == ISAL_BLOCK_FINISH) {
                betweenMembers_ = true;
                lastWasEndBlock_ = bgzfMember_ && state_->total_out == 0;
            } else if (produced == 0 && state_->avail_in == 0 && inputEnded_) {
                failWith(truncatedReason);
                return -1;
            }
        }
        if (failed() && produced == 0) {
            return -1;
        }
        return static_cast<std::ptrdiff_t>(produced);
    }

    std::uint64_t bytesConsumed() const override { return consumed_ - state_->avail_in; }

    // Goes on from the descriptor's offset as right after an ordinary member.
    void resumeAfterMember()
    {
        header_.reset();
        betweenMembers_ = true;
    }

    // Goes on from the descriptor's offset as right after a BGZF block.
    void resumeAfterBgzfBlock(bool lastWasEndBlock)
    {
        header_.reset();
        betweenMembers_ = true;
        bgzfMember_ = true;
        anyBgzf_ = true;
        lastWasEndBlock_ = lastWasEndBlock;
    }

private:
    static constexpr std::size_t inputSize = 256 * 1024;

    static std::string_view reasonFor(int status)
    {
        switch (status) {
        case ISAL_INCORRECT_CHECKSUM: return checksumReason;
        case ISAL_INVALID_WRAPPER:
        case ISAL_UNSUPPORTED_METHOD: return headerReason;
        default: return brokenReason;
        }
    }

    // Takes the member's header from the input at hand; once it is whole the
    // inflater starts on the deflate data right after it (and checks the
    // trailer). False when the header is broken or the data ended in it.
    bool readHeader()
    {
        const unsigned char* p = state_->next_in;
        const unsigned char* end = p + state_->avail_in;
        const GzipHeaderReader::Result result = header_->take(p, end);
        state_->avail_in -= static_cast<std::uint32_t>(p - state_->next_in);
        state_->next_in = const_cast<unsigned char*>(p);
        if (result == GzipHeaderReader::Result::broken) {
            failWith(header_->damage());
            return false;
        }
        if (result == GzipHeaderReader::Result::more) {
            if (inputEnded_) {
                failWith(truncatedReason);
                return false;
            }
            return true;
        }
        bgzfMember_ = header_->bgzf();
        anyBgzf_ = anyBgzf_ || bgzfMember_;
        header_.reset();
        unsigned char* next = state_->next_in;
        const std::uint32_t available = state_->avail_in;
        isal_inflate_init(state_.get());
        state_->crc_flag = ISAL_GZIP_NO_HDR_VER;
        state_->next_in = next;
        state_->avail_in = available;
        return true;
    }

    // Reads more compressed bytes once the last are used up; false on a read error.
    bool refill()
    {
        const ssize_t got = at_ ? readAt(reinterpret_cast<char*>(input_.get()), inputSize)
                                : readDescriptor(fd_, reinterpret_cast<char*>(input_.get()), inputSize, cancel_);
        if (got < 0) {
            failWith(errno != 0 ? errno : EIO);
            return false;
        }
        if (got == 0) {
            if (watch_.shrank(fd_)) {
                failWith(shrankWhileReadReason);
                return false;
            }
            inputEnded_ = true;
        }
        consumed_ += static_cast<std::uint64_t>(got);
        watch_.advance(static_cast<std::uint64_t>(got));
        state_->next_in = input_.get();
        state_->avail_in = static_cast<std::uint32_t>(got);
        return true;
    }

    ssize_t readAt(char* into, std::size_t size)
    {
        for (;;) {
            const ssize_t got = ::pread(fd_, into, size, static_cast<off_t>(*at_));
            if (got >= 0) {
                *at_ += static_cast<std::uint64_t>(got);
                return got;
            }
            if (errno != EINTR || stopRequested()) {
                return -1;
            }
        }
    }

    // After a member: another member, zero padding to the end, or the end.
    // False when the data ended (finished_) or turned out broken.
    bool nextMember()
    {
        for (;;) {
            while (state_->avail_in > 0 && *state_->next_in == 0) {
                ++state_->next_in;
                --state_->avail_in;
                seenPadding_ = true;
            }
            if (state_->avail_in == 0) {
                if (inputEnded_) {
                    finished_ = true;
                    if (anyBgzf_ && !lastWasEndBlock_) {
                        noteThat(missingEndBlockNote);
                    }
                    return false;
                }
                if (!refill()) {
                    return false;
                }
                continue;
            }
            if (seenPadding_ || *state_->next_in != gzipMagic0) {
                failWith(trailingReason);
                return false;
            }
            // The member starts once its whole header is read.
            header_.emplace();
            betweenMembers_ = false;
            return true;
        }
    }

    int fd_;
    const std::atomic<bool>* cancel_;
    std::optional<std::uint64_t> at_; // where the next pread(2) reads; none: read(2)
    ShrinkWatch watch_;
    std::unique_ptr<unsigned char[]> input_;
    std::unique_ptr<inflate_state> state_;
    std::uint64_t consumed_ = 0;
    bool inputEnded_ = false;
    bool betweenMembers_ = false;
    bool finished_ = false;
    bool seenPadding_ = false; // zero bytes after a member: nothing else may follow them
    std::optional<GzipHeaderReader> header_; // while a member's header is read
    bool bgzfMember_ = false;      // the member being read is a BGZF block
    bool anyBgzf_ = false;         // some member was a BGZF block
    bool lastWasEndBlock_ = false; // the last member read was BGZF's empty end-of-file block
};

// A stream as a source of bytes.
class StreamSource final : public ByteSource {
public:
    explicit StreamSource(std::istream& in) : in_(in) {}
    std::ptrdiff_t read(char* into, std::size_t size) override
    {
        if (!in_.good()) {
            // A stream that was never usable (failbit without end of file) fails as a broken one does.
            if (in_.bad() || !in_.eof()) {
                failWith(EIO);
                return -1;
            }
            return 0;
        }
        in_.read(into, static_cast<std::streamsize>(size));
        const std::streamsize got = in_.gcount();
        if (in_.bad() || (got == 0 && !in_.eof())) {
            failWith(EIO);
            return -1;
        }
        consumed_ += static_cast<std::uint64_t>(got);
        return static_cast<std::ptrdiff_t>(got);
    }
    std::uint64_t bytesConsumed() const override { return consumed_; }

private:
    std::istream& in_;
    std::uint64_t consumed_ = 0;
};

// Bytes in memory.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::ptrdiff_t read(char* into, std::size_t size) override
    {
        const std::size_t given = std::min(size, bytes_.size() - at_);
        if (given == 0) {
            return 0; // also for empty bytes, which may have no address
        }
        std::memcpy(into, bytes_.data() + at_, given);
        at_ += given;
        return static_cast<std::ptrdiff_t>(given);
    }
    std::uint64_t bytesConsumed() const override { return at_; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// A regular file of one ordinary gzip member (not BGZF) of at least
// parallelInflateMinimum bytes, inflated on `threads` threads; null for any
// other input. `fd` stands two bytes into the member.
std::unique_ptr<ByteSource> parallelGzipSource(int fd, const std::atomic<bool>* cancel, unsigned threads)
{
    constexpr std::uint64_t parallelInflateMinimum = std::uint64_t{4} << 20;
    struct stat st {};
    if (threads < 2 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return nullptr;
    }
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 2 || static_cast<std::uint64_t>(st.st_size) < static_cast<std::uint64_t>(at) - 2 + parallelInflateMinimum) {
        return nullptr;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t member = static_cast<std::uint64_t>(at) - 2;
    const inflate::Fetch fetch = [fd](std::uint64_t offset, unsigned char* into, std::size_t n) -> std::ptrdiff_t {
        for (;;) {
            const ssize_t got = ::pread(fd, into, n, static_cast<off_t>(offset));
            if (got >= 0 || errno != EINTR) {
                return got;
            }
        }
    };
    std::string header(64 * 1024, '\0');
    const std::ptrdiff_t got = fetch(member, reinterpret_cast<unsigned char*>(header.data()), header.size());
    if (got <= 0) {
        return nullptr;
    }
    GzipHeaderReader reader;
    const auto* p = reinterpret_cast<const unsigned char*>(header.data());
    const unsigned char* begin = p;
    if (reader.take(p, begin + got) != GzipHeaderReader::Result::done || reader.bgzf()) {
        return nullptr;
    }
    ParallelInflateOptions options;
    options.threads = threads;
    const AfterMemberSource afterMember = [fd, cancel](std::uint64_t offset) -> std::unique_ptr<ByteSource> {
        if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
            return nullptr;
        }
        return gzipSourceAfterMember(fd, cancel);
    };
    return parallelInflateSource(
        fetch, member + static_cast<std::uint64_t>(p - begin), size, options,
        [fd, cancel] { return std::make_unique<GzipSource>(fd, std::string("\x1f\x8b", 2), cancel); }, nullptr,
        afterMember);
}

} // namespace

FileError sourceError(std::string_view name, const ByteSource& source)
{
    if (!source.damage().empty()) {
        return FileError::damaged(name, source.damage());
    }
    return FileError::system(FileAction::read, name, source.errorNumber());
}

std::string sourceFailureMessage(std::string_view name, const ByteSource& source)
{
    return fileMessage(sourceError(name, source));
}

std::unique_ptr<ByteSource> descriptorSource(int fd)
{
    return std::make_unique<DescriptorSource>(fd, std::string());
}

std::unique_ptr<ByteSource> memorySource(std::string_view bytes)
{
    return std::make_unique<MemorySource>(bytes);
}

std::unique_ptr<ByteSource> streamSource(std::istream& in)
{
    return std::make_unique<StreamSource>(in);
}

std::unique_ptr<ByteSource> fileRangeSource(int fd, std::uint64_t begin, std::uint64_t end)
{
    return std::make_unique<FileRangeSource>(fd, begin, std::max(begin, end));
}

bool looksCompressed(std::string_view bytes)
{
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == gzipMagic0 &&
           static_cast<unsigned char>(bytes[1]) == gzipMagic1;
}

std::unique_ptr<ByteSource> gzipSourceAfterMember(int fd, const std::atomic<bool>* cancel)
{
    auto source = std::make_unique<GzipSource>(fd, std::string(), cancel);
    source->resumeAfterMember();
    return source;
}

std::unique_ptr<ByteSource> gzipSourceAfterBgzfBlock(int fd, bool lastWasEndBlock)
{
    auto source = std::make_unique<GzipSource>(fd, std::string(), nullptr);
    source->resumeAfterBgzfBlock(lastWasEndBlock);
    return source;
}

std::unique_ptr<ByteSource> gzipSourceAfterBgzfBlockAt(int fd, std::uint64_t offset, bool lastWasEndBlock)
{
    auto source = std::make_unique<GzipSource>(fd, std::string(), nullptr, offset);
    source->resumeAfterBgzfBlock(lastWasEndBlock);
    return source;
}

std::unique_ptr<ByteSource> openByteSource(int fd, bool* compressed, const std::atomic<bool>* cancel, unsigned threads)
{
    // The first two bytes decide; a pipe may hand them over one at a time.
    std::string ahead(2, '\0');
    std::size_t got = 0;
    int error = 0;
    while (got < ahead.size()) {
        const ssize_t n = readDescriptor(fd, ahead.data() + got, ahead.size() - got, cancel);
        if (n < 0) {
            error = errno != 0 ? errno : EIO;
            break;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ahead.resize(got);
    const bool gzip = error == 0 && looksCompressed(ahead);
    if (compressed != nullptr) {
        *compressed = gzip;
    }
    if (gzip && threads > 1) {
        // A regular file: its data start where the bytes read ahead came from.
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= static_cast<off_t>(got)) {
            if (auto parallel = openParallelBgzf(fd, static_cast<std::uint64_t>(at) - got, threads)) {
                return parallel;
            }
        }
    }
    if (gzip) {
        if (std::unique_ptr<ByteSource> parallel = parallelGzipSource(fd, cancel, threads)) {
            return parallel;
        }
        return std::make_unique<GzipSource>(fd, std::move(ahead), cancel);
    }
    if (error != 0) {
        // Reported on the first read, as any other read error.
        struct Failing final : ByteSource {
            explicit Failing(int e) { failWith(e); }
            std::ptrdiff_t read(char*, std::size_t) override { return -1; }
            std::uint64_t bytesConsumed() const override { return 0; }
        };
        return std::make_unique<Failing>(error);
    }
    return std::make_unique<DescriptorSource>(fd, std::move(ahead), cancel);
}

SourceStreamBuffer::SourceStreamBuffer(ByteSource& source, std::size_t bufferSize)
    : source_(source), buffer_(new char[std::max<std::size_t>(bufferSize, 1)]), size_(std::max<std::size_t>(bufferSize, 1))
{
    setg(buffer_.get(), buffer_.get(), buffer_.get());
}

SourceStreamBuffer::int_type SourceStreamBuffer::underflow()
{
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    const std::ptrdiff_t got = source_.read(buffer_.get(), size_);
    if (got <= 0) {
        return traits_type::eof();
    }
    setg(buffer_.get(), buffer_.get(), buffer_.get() + got);
    return traits_type::to_int_type(*gptr());
}

} // namespace io
