#include "analysis/FlatFileSearch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "analysis/SequenceSearch.h"
#include "genefiles/SequenceLetters.h"

namespace analysis {
namespace {

constexpr std::size_t maxLineLength = 80;
constexpr char ctrlZ = '\x1A';
constexpr std::string_view locusPrefix = "LOCUS       ";
constexpr std::string_view originPrefix = "ORIGIN";
constexpr std::string_view entryEndPrefix = "//";
constexpr int basesPerLine = 60;
constexpr int lineLimitProduct = 13900; // a sequence line is used while its number times 60 is below this
constexpr std::size_t workCapacity = workspace::SequenceBuffer::capacity;

bool startsWith(std::string_view line, std::string_view prefix)
{
    return line.size() >= prefix.size() && std::memcmp(line.data(), prefix.data(), prefix.size()) == 0;
}

// The first CR or LF in [p, end), or end.
const char* findLineEnd(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (mask != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n') {
        ++p;
    }
    return p;
}

// Where the bytes come from: a descriptor or a stream.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Bytes read into `into` (0 at the end of the data), or -1 with `error` set.
    virtual std::ptrdiff_t read(char* into, std::size_t size, int& error) = 0;
};

class DescriptorSource final : public ByteSource {
public:
    explicit DescriptorSource(int fd) : fd_(fd) {}
    std::ptrdiff_t read(char* into, std::size_t size, int& error) override
    {
        for (;;) {
            const ssize_t got = ::read(fd_, into, size);
            if (got >= 0) {
                return got;
            }
            if (errno != EINTR) {
                error = errno;
                return -1;
            }
        }
    }

private:
    int fd_;
};

class StreamSource final : public ByteSource {
public:
    explicit StreamSource(std::istream& in) : in_(in) {}
    std::ptrdiff_t read(char* into, std::size_t size, int& error) override
    {
        if (!in_.good()) {
            if (in_.bad()) {
                error = EIO;
                return -1;
            }
            return 0;
        }
        in_.read(into, static_cast<std::streamsize>(size));
        const std::streamsize got = in_.gcount();
        if (in_.bad()) {
            error = EIO;
            return -1;
        }
        return static_cast<std::ptrdiff_t>(got);
    }

private:
    std::istream& in_;
};

// Splits the source into lines by the text rules of the system. One block buffer,
// with room in front of it so that the first 80 characters of a line cut by the
// block's end can be moved right before the next block and stay contiguous.
class BlockLineReader {
public:
    BlockLineReader(ByteSource& source, std::uint64_t total, const FlatFileSearchOptions& options,
                    FlatFileSearchReport& report)
        : source_(source),
          total_(total),
          options_(options),
          report_(report),
          blockSize_(std::max<std::size_t>(options.blockSize, 1)),
          storage_(new char[maxLineLength + blockSize_]),
          blockStart_(storage_.get() + maxLineLength),
          pos_(blockStart_),
          end_(blockStart_)
    {
    }

    // True when no line is left. Tested before each line.
    bool atEnd()
    {
        if (pendingLf_) {
            if (!haveByte()) {
                return true;
            }
            if (*pos_ == '\n') {
                ++pos_;
            }
            pendingLf_ = false;
        }
        return !haveByte();
    }

    // The next line, at most its first 80 characters; empty at the end. Valid
    // until the next call of readLine() or atEnd().
    std::string_view readLine()
    {
        if (atEnd()) {
            return {};
        }
        const char* lineStart = pos_;
        const char* scanFrom = pos_;
        for (;;) {
            const char* lineEnd = findLineEnd(scanFrom, end_);
            if (lineEnd != end_) {
                pendingLf_ = *lineEnd == '\r';
                pos_ = lineEnd + 1;
                return {lineStart, std::min(static_cast<std::size_t>(lineEnd - lineStart), maxLineLength)};
            }
            const std::size_t kept = std::min(static_cast<std::size_t>(end_ - lineStart), maxLineLength);
            if (sourceDone_) {
                pos_ = end_; // a last line without a line end
                return {lineStart, kept};
            }
            // Keep the part of the line that counts right before the block, then
            // read on; what lies beyond 80 characters is only scanned for the end.
            char* keptStart = blockStart_ - kept;
            std::memmove(keptStart, lineStart, kept);
            lineStart = keptStart;
            refill();
            scanFrom = blockStart_;
        }
    }

    bool stopped() const { return report_.end != FlatFileSearchEnd::completed; }

private:
    bool haveByte()
    {
        while (pos_ == end_) {
            if (sourceDone_) {
                return false;
            }
            refill();
        }
        return true;
    }

    // Replaces the block with the next bytes of the source.
    void refill()
    {
        pos_ = end_ = blockStart_;
        if (sourceDone_) {
            return;
        }
        int error = 0;
        const std::ptrdiff_t got = source_.read(blockStart_, blockSize_, error);
        if (got < 0) {
            report_.end = FlatFileSearchEnd::readFailed;
            report_.errorNumber = error;
            sourceDone_ = true;
            return;
        }
        if (got == 0) {
            sourceDone_ = true;
            return;
        }
        report_.bytesRead += static_cast<std::uint64_t>(got);
        end_ = blockStart_ + got;
        if (const void* z = std::memchr(blockStart_, ctrlZ, static_cast<std::size_t>(got))) {
            end_ = static_cast<const char*>(z);
            sourceDone_ = true;
        }
        if (options_.progress && report_.bytesRead - lastProgress_ >= options_.progressInterval) {
            lastProgress_ = report_.bytesRead;
            if (!options_.progress(report_.bytesRead, total_)) {
                report_.end = FlatFileSearchEnd::cancelled;
                sourceDone_ = true;
                end_ = blockStart_;
            }
        }
    }

    ByteSource& source_;
    std::uint64_t total_;
    const FlatFileSearchOptions& options_;
    FlatFileSearchReport& report_;
    std::size_t blockSize_;
    std::unique_ptr<char[]> storage_;
    char* const blockStart_;
    const char* pos_;
    const char* end_;
    bool sourceDone_ = false;
    bool pendingLf_ = false; // a CR ended the last line: an LF right after it belongs to that end
    std::uint64_t lastProgress_ = 0;
};

// The entry loop: finds each entry, collects its letters and searches them.
class EntrySearch {
public:
    EntrySearch(BlockLineReader& reader, std::string_view pattern, const FlatFileMatchVisitor& visit,
                workspace::SequenceBuffer& work, FlatFileSearchReport& report)
        : reader_(reader), pattern_(pattern), visit_(visit), work_(work), report_(report)
    {
        positions_.reserve(workCapacity + 1);
        work_.clear();
    }

    void run()
    {
        std::string_view line = reader_.readLine();
        for (;;) {
            // The end test may refill the block under `line`: keep a LOCUS line first.
            bool locusFound = keepLocusLine(line);
            if (reader_.atEnd()) {
                return;
            }
            while (!locusFound) {
                if (reader_.atEnd()) {
                    return;
                }
                line = reader_.readLine();
                locusFound = keepLocusLine(line);
            }

            // At least one line is read: the one after the LOCUS line.
            do {
                if (reader_.atEnd()) {
                    return;
                }
                line = reader_.readLine();
            } while (!startsWith(line, originPrefix));

            std::memset(work_.data(), ' ', filled_);
            filled_ = 0;
            bool dataEnded = false;
            for (int number = 1;; ++number) {
                if (reader_.atEnd()) {
                    dataEnded = true;
                    break;
                }
                line = reader_.readLine();
                if (startsWith(line, entryEndPrefix) || number * basesPerLine >= lineLimitProduct) {
                    break;
                }
                keepLetters(line);
            }
            if (reader_.stopped() || !searchEntry() || dataEnded) {
                return;
            }
            // Skips the rest of an entry cut short by the line limit.
            while (!startsWith(line, entryEndPrefix)) {
                if (reader_.atEnd()) {
                    return;
                }
                line = reader_.readLine();
            }
            line = reader_.readLine();
        }
    }

private:
    bool keepLocusLine(std::string_view line)
    {
        if (!startsWith(line, locusPrefix)) {
            return false;
        }
        locusLength_ = line.size();
        std::memcpy(locus_.data(), line.data(), locusLength_);
        return true;
    }

    // Stores the sequence letters of a line, lower-cased, from the write position.
    void keepLetters(std::string_view line)
    {
        const auto& table = genefiles::sequenceLetterTable;
        char* cells = work_.data();
        if (filled_ + line.size() <= workCapacity) {
            // Every byte's image is stored and the position moves on only for a
            // letter; no write lands beyond the last letter's cell + 1, which
            // is inside the buffer since the whole line fits.
            char* out = cells + filled_;
            for (const char c : line) {
                const char image = table[static_cast<unsigned char>(c)];
                *out = image;
                out += image != 0;
            }
            filled_ = static_cast<std::size_t>(out - cells);
            if (filled_ < workCapacity) {
                cells[filled_] = ' ';
            }
            return;
        }
        for (const char c : line) {
            const char image = table[static_cast<unsigned char>(c)];
            if (image != 0 && filled_ < workCapacity) {
                cells[filled_++] = image;
            }
        }
    }

    bool searchEntry()
    {
        ++report_.entriesSearched;
        findMatches({work_.data(), filled_}, pattern_, positions_);
        if (positions_.empty()) {
            return true;
        }
        report_.matches += positions_.size();
        if (!visit_({locus_.data(), locusLength_}, positions_)) {
            report_.end = FlatFileSearchEnd::outputFailed;
            return false;
        }
        return true;
    }

    BlockLineReader& reader_;
    std::string_view pattern_;
    const FlatFileMatchVisitor& visit_;
    workspace::SequenceBuffer& work_;
    FlatFileSearchReport& report_;
    std::array<char, maxLineLength> locus_{};
    std::size_t locusLength_ = 0;
    std::size_t filled_ = 0;
    std::vector<int> positions_;
};

FlatFileSearchReport runSearch(ByteSource& source, std::uint64_t total, std::string_view pattern,
                               const FlatFileMatchVisitor& visit, const FlatFileSearchOptions& options)
{
    FlatFileSearchReport report;
    BlockLineReader reader(source, total, options, report);
    std::unique_ptr<workspace::SequenceBuffer> ownWork;
    workspace::SequenceBuffer* work = options.work;
    if (work == nullptr) {
        ownWork = std::make_unique<workspace::SequenceBuffer>();
        work = ownWork.get();
    }
    EntrySearch search(reader, pattern, visit, *work, report);
    search.run();
    return report;
}

FlatFileMatchVisitor streamWriter(std::ostream& out)
{
    return [&out](std::string_view locusLine, std::span<const int> positions) {
        writeFlatFileMatches(out, locusLine, positions);
        return static_cast<bool>(out);
    };
}

} // namespace

FlatFileSearchReport scanFlatFile(int fd, std::string_view pattern, const FlatFileMatchVisitor& visit,
                                  const FlatFileSearchOptions& options)
{
    std::uint64_t total = options.totalBytes;
    struct stat info {};
    if (total == 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        total = static_cast<std::uint64_t>(info.st_size);
    }
    DescriptorSource source(fd);
    return runSearch(source, total, pattern, visit, options);
}

FlatFileSearchReport scanFlatFile(std::istream& in, std::string_view pattern, const FlatFileMatchVisitor& visit,
                                  const FlatFileSearchOptions& options)
{
    StreamSource source(in);
    return runSearch(source, options.totalBytes, pattern, visit, options);
}

void writeFlatFileMatches(std::ostream& out, std::string_view locusLine, std::span<const int> positions)
{
    // One hit's three lines are built once and only the number changes.
    std::array<char, maxLineLength + 24> text{};
    const std::size_t locusLength = std::min(locusLine.size(), maxLineLength);
    std::memcpy(text.data(), locusLine.data(), locusLength);
    char* const numberStart = text.data() + locusLength + 2;
    numberStart[-2] = '\r';
    numberStart[-1] = '\n';
    for (const int position : positions) {
        char* end = std::to_chars(numberStart, text.data() + text.size() - 5, position).ptr;
        std::memcpy(end, "\r\n \r\n", 5);
        end += 5;
        out.write(text.data(), end - text.data());
    }
}

FlatFileSearchReport writeFlatFileSearch(int fd, std::string_view pattern, std::ostream& out,
                                         const FlatFileSearchOptions& options)
{
    return scanFlatFile(fd, pattern, streamWriter(out), options);
}

FlatFileSearchReport writeFlatFileSearch(std::istream& in, std::string_view pattern, std::ostream& out,
                                         const FlatFileSearchOptions& options)
{
    return scanFlatFile(in, pattern, streamWriter(out), options);
}

} // namespace analysis
