#include "analysis/FlatFileSearch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define HELIX_FLATFILE_AVX2 1
#endif

#include "analysis/SequenceSearch.h"
#include "genefiles/SequenceLetters.h"
#include "io/FileResult.h"

namespace analysis {
namespace {

constexpr std::size_t maxLineLength = 80;
constexpr char ctrlZ = '\x1A';
constexpr char locusPrefix[] = "LOCUS       ";
constexpr char originPrefix[] = "ORIGIN";
constexpr char entryEndPrefix[] = "//";
constexpr int basesPerLine = 60;
constexpr int lineLimitProduct = 13900; // a sequence line is used while its number times 60 is below this
constexpr std::size_t workCapacity = workspace::SequenceBuffer::capacity;
// Bytes after the block that 16-byte loads at the end of a line may touch.
constexpr std::size_t readSlack = 64;

// The letter mask of "        1 acgtacgtac ... acgtacgtac" (75 characters):
// letters at 10..19, 21..30, 32..41, 43..52, 54..63 and 65..74.
constexpr std::uint64_t groupBits(int first, int last)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) {
        for (int b = 10 + 11 * i; b < 20 + 11 * i; ++b) {
            if (b >= first && b < last) {
                bits |= std::uint64_t{1} << (b - first);
            }
        }
    }
    return bits;
}
constexpr std::uint64_t numberedLineLow = groupBits(0, 64);
constexpr std::uint64_t numberedLineHigh = groupBits(64, 128);
static_assert(numberedLineHigh == 0x7FE);

// Tested once per line: a fixed-size compare that the compiler unrolls.
template <std::size_t N>
bool startsWith(std::string_view line, const char (&prefix)[N])
{
    constexpr std::size_t length = N - 1;
    return line.size() >= length && std::memcmp(line.data(), prefix, length) == 0;
}

// The first CR, LF or Ctrl-Z in [p, end), or end. Ctrl-Z is looked for here,
// once per line, rather than in a pass of its own over each block.
inline const char* findLineEnd(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i z = _mm_set1_epi8(ctrlZ);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                          _mm_cmpeq_epi8(v, z));
        const int mask = _mm_movemask_epi8(stop);
        if (mask != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n' && *p != ctrlZ) {
        ++p;
    }
    return p;
}

#if defined(__SSE2__)
// Bit i set when p[i] (i < 16) is a CR, an LF or a Ctrl-Z.
inline std::uint64_t stopMask(const char* p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                                      _mm_cmpeq_epi8(v, _mm_set1_epi8(ctrlZ)));
    return static_cast<unsigned>(_mm_movemask_epi8(stop));
}
#endif

#if defined(HELIX_FLATFILE_AVX2)
// Fast loops over the lines that make up nearly all of a real flat file, for
// processors with AVX2. Each takes only whole lines that lie in [p, end) with
// room for 96-byte loads, end at a CR or an LF and start with no Ctrl-Z, so
// that it does exactly what atEnd() and readLine() would do line by line; any
// other line is left to readLine(). The loads may read up to 19 bytes past
// `end`, which the reader's slack keeps in bounds (those bytes decide nothing).
constexpr std::ptrdiff_t fastLineRoom = 97;

bool cpuHasAvx2() { return __builtin_cpu_supports("avx2") != 0; }

__attribute__((target("avx2"))) inline __m256i load32(const char* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The line start that follows the last line end in [from, to), or `from`
// when there is none; a CR in the last byte does not count, since whether an
// LF follows it is not known.
inline const char* lastLineStart(const char* from, const char* to)
{
    for (const char* at = to - 2; at >= from; --at) {
        if (*at == '\n' || *at == '\r') {
            return at + 1 + (*at == '\r' && at[1] == '\n');
        }
    }
    return from;
}

// Passes the lines that do not begin with `prefix`: looks, 64 bytes at a time,
// for the prefix's first two characters right after a CR or an LF (always a
// line start, as neither is an LF) and compares the rest there. Returns the
// start of the first line that begins with `prefix`, or the start of a line at
// or before the first byte not looked at: the end of the block, or a window
// that holds a Ctrl-Z.
template <std::size_t N>
__attribute__((target("avx2"))) const char* skipLinesAvx2(const char* p, const char* end, const char (&prefix)[N])
{
    static_assert(N >= 3, "two characters at least");
    constexpr std::ptrdiff_t window = 64;
    if (end - p < window + static_cast<std::ptrdiff_t>(N) || *p == ctrlZ || std::memcmp(p, prefix, N - 1) == 0) {
        return p;
    }
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i z = _mm256_set1_epi8(ctrlZ);
    const __m256i first = _mm256_set1_epi8(prefix[0]);
    const __m256i second = _mm256_set1_epi8(prefix[1]);
    const char* base = p + 1; // p itself is compared above; any other line start has a line end before it
    // The prefix compared at a candidate lies in real bytes.
    for (; end - base >= window + static_cast<std::ptrdiff_t>(N); base += window) {
        const __m256i a0 = load32(base);
        const __m256i a1 = load32(base + 32);
        const __m256i b0 = load32(base - 1);
        const __m256i b1 = load32(base + 31);
        const __m256i z0 = _mm256_cmpeq_epi8(a0, z);
        const __m256i z1 = _mm256_cmpeq_epi8(a1, z);
        const __m256i anyZ = _mm256_or_si256(z0, z1);
        const __m256i hit0 = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(a0, first), _mm256_cmpeq_epi8(load32(base + 1), second)),
            _mm256_or_si256(_mm256_cmpeq_epi8(b0, cr), _mm256_cmpeq_epi8(b0, lf)));
        const __m256i hit1 = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(a1, first), _mm256_cmpeq_epi8(load32(base + 33), second)),
            _mm256_or_si256(_mm256_cmpeq_epi8(b1, cr), _mm256_cmpeq_epi8(b1, lf)));
        const __m256i hits = _mm256_or_si256(hit0, hit1);
        if (_mm256_testz_si256(_mm256_or_si256(anyZ, hits), _mm256_or_si256(anyZ, hits))) {
            continue;
        }
        if (!_mm256_testz_si256(anyZ, anyZ)) {
            break;
        }
        std::uint64_t candidates = static_cast<std::uint32_t>(_mm256_movemask_epi8(hit0)) |
                                   static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hit1)))
                                       << 32;
        while (candidates != 0) {
            const char* at = base + std::countr_zero(candidates);
            if (std::memcmp(at, prefix, N - 1) == 0) {
                return at;
            }
            candidates &= candidates - 1;
        }
    }
    return lastLineStart(p, base);
}

// Each byte's class from its two nibbles: 1 for a sequence letter in either
// case, 2 for a CR or an LF, 3 for a Ctrl-Z, 0 for any other byte.
__attribute__((target("avx2"))) inline __m256i byteClasses(__m256i v)
{
    // Low nibble: bit 0 for 1 3 7, bit 1 for 4 5, bit 2 for A D, bit 3 for A.
    const __m256i lowTable = _mm256_setr_epi8(0, 1, 0, 1, 2, 2, 0, 1, 0, 0, 12, 0, 0, 4, 0, 0, //
                                              0, 1, 0, 1, 2, 2, 0, 1, 0, 0, 12, 0, 0, 4, 0, 0);
    // High nibble: bit 0 for 4 6, bit 1 for 5 7, bit 2 for 0, bit 3 for 1.
    const __m256i highTable = _mm256_setr_epi8(4, 8, 0, 0, 1, 2, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, //
                                               4, 8, 0, 0, 1, 2, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0);
    // The bits, of which at most one is set (a c g, t u, line end, Ctrl-Z), as the class.
    const __m256i classTable = _mm256_setr_epi8(0, 1, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, //
                                                0, 1, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0);
    const __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
    // A byte of 0x80 or more has its top bit set and looks up 0 in the low table.
    const __m256i bits = _mm256_and_si256(_mm256_shuffle_epi8(lowTable, v), _mm256_shuffle_epi8(highTable, highNibbles));
    return _mm256_shuffle_epi8(classTable, bits);
}

// Takes up to maxLines consecutive lines of the usual numbered shape, a
// position number in the first ten characters and six groups of ten letters
// (75 characters, "        1 acgtacgtac ... acgtacgtac"), and stores their
// 60 letters each, lower-cased, from `out` on. Each line's stores reach 6
// bytes past its 60 letters. Returns the number of lines taken and moves `p`
// past them.
__attribute__((target("avx2"))) std::size_t takeNumberedLinesAvx2(const char*& p, const char* end, char* out,
                                                                  std::size_t maxLines)
{
    // 1 where a letter belongs, 0 where a letter must not be; the digits and
    // blanks there may be any byte but a letter, a line end or a Ctrl-Z.
    alignas(32) static constexpr std::array<std::int8_t, 96> shape = [] {
        std::array<std::int8_t, 96> s{};
        for (int i = 0; i < 6; ++i) {
            for (int b = 10 + 11 * i; b < 20 + 11 * i; ++b) {
                s[static_cast<std::size_t>(b)] = 1;
            }
        }
        return s;
    }();
    alignas(32) static constexpr std::array<std::int8_t, 32> lastCare = [] {
        std::array<std::int8_t, 32> s{};
        for (std::size_t b = 0; b < 11; ++b) {
            s[b] = -1; // characters 64..74
        }
        return s;
    }();
    const __m256i shape0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(shape.data()));
    const __m256i shape1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(shape.data() + 32));
    const __m256i shape2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(shape.data() + 64));
    const __m256i care2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(lastCare.data()));
    const __m128i caseBit = _mm_set1_epi8(0x20);
    std::size_t taken = 0;
    const char* at = p;
    while (taken < maxLines && end - at >= fastLineRoom) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
        const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 64));
        const __m256i off = _mm256_or_si256(
            _mm256_or_si256(_mm256_xor_si256(byteClasses(v0), shape0), _mm256_xor_si256(byteClasses(v1), shape1)),
            _mm256_and_si256(_mm256_xor_si256(byteClasses(v2), shape2), care2));
        const char stop = at[75];
        if (!_mm256_testz_si256(off, off) || (stop != '\n' && stop != '\r') || (at[0] == '/' && at[1] == '/')) {
            break;
        }
        for (std::size_t group = 0; group < 6; ++group) {
            const __m128i letters = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 10 + 11 * group));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 10 * group), _mm_or_si128(letters, caseBit));
        }
        out += basesPerLine;
        ++taken;
        // A branch, not a data dependency: the next line's loads need not
        // wait for this line's last bytes, as a file keeps one kind of line end.
        if (stop == '\r' && at[76] == '\n') [[unlikely]] {
            at += 77;
        } else {
            at += 76;
        }
    }
    p = at;
    return taken;
}
#endif

// A stream as a source of bytes.
class StreamSource final : public genefiles::ByteSource {
public:
    explicit StreamSource(std::istream& in) : in_(in) {}
    std::ptrdiff_t read(char* into, std::size_t size) override
    {
        if (!in_.good()) {
            if (in_.bad()) {
                failWith(EIO);
                return -1;
            }
            return 0;
        }
        in_.read(into, static_cast<std::streamsize>(size));
        const std::streamsize got = in_.gcount();
        if (in_.bad()) {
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

// Splits the source into lines by the text rules of the system. One block buffer,
// with room in front of it so that the first 80 characters of a line cut by the
// block's end can be moved right before the next block and stay contiguous.
class BlockLineReader {
public:
    BlockLineReader(genefiles::ByteSource& source, std::uint64_t total, const FlatFileSearchOptions& options,
                    FlatFileSearchReport& report)
        : source_(source),
          total_(total),
          options_(options),
          report_(report),
          blockSize_(std::max<std::size_t>(options.blockSize, 1)),
          storage_(new char[maxLineLength + blockAlignment + blockSize_ + readSlack]()),
          blockStart_(alignedBlockStart(storage_.get())),
          pos_(blockStart_),
          end_(blockStart_)
    {
    }

    // True when no line is left. Tested before each line.
    [[gnu::always_inline]] bool atEnd() { return (pos_ == end_ || *pos_ == ctrlZ) && !moreData(); }

    // The next line, at most its first 80 characters; empty at the end. Valid
    // until the next call of readLine() or atEnd().
    [[gnu::always_inline]] std::string_view readLine()
    {
#if defined(__SSE2__)
        // With 81 bytes at hand, the line end is found from masks of five
        // chunks without a branch per chunk (most lines have 60 to 80 bytes).
        if (end_ - pos_ > static_cast<std::ptrdiff_t>(maxLineLength)) {
            const std::uint64_t low = stopMask(pos_) | stopMask(pos_ + 16) << 16 | stopMask(pos_ + 32) << 32 |
                                      stopMask(pos_ + 48) << 48;
            const std::uint64_t high = stopMask(pos_ + 64) | std::uint64_t{1} << 16;
            const std::size_t length = low != 0 ? static_cast<std::size_t>(std::countr_zero(low))
                                                : 64 + static_cast<std::size_t>(std::countr_zero(high));
            const char* lineEnd = pos_ + length;
            if (length < maxLineLength || *lineEnd == '\r' || *lineEnd == '\n') {
                if (*lineEnd != ctrlZ) {
                    const std::string_view line{pos_, length};
                    passLineEnd(lineEnd);
                    return line;
                }
            }
        }
#endif
        if (pos_ != end_) {
            const char* lineEnd = findLineEnd(pos_, end_);
            if (lineEnd != end_ && *lineEnd != ctrlZ) {
                const std::string_view line{pos_, std::min(static_cast<std::size_t>(lineEnd - pos_), maxLineLength)};
                passLineEnd(lineEnd);
                return line;
            }
        }
        return readSplitLine();
    }

    bool stopped() const { return report_.end != FlatFileSearchEnd::completed; }

    // True once a Ctrl-Z has ended the text.
    bool endMarkFound() const { return endMarkFound_; }

    // Reads the next line as a sequence line: hands every piece of the whole
    // line, however long, to `take` in order, unless the line begins with "//"
    // (which contributes no letters). Returns the line's first 80 characters
    // at most, for the prefix tests; valid until the next read.
    template <typename Take>
    [[gnu::always_inline]] std::string_view readSequenceLine(Take&& take)
    {
        if (pos_ != end_) {
            const char* lineEnd = findLineEnd(pos_, end_);
            if (lineEnd != end_ && *lineEnd != ctrlZ) {
                const std::string_view whole{pos_, static_cast<std::size_t>(lineEnd - pos_)};
                passLineEnd(lineEnd);
                if (!startsWith(whole, entryEndPrefix)) {
                    take(whole);
                }
                return whole.substr(0, std::min(whole.size(), maxLineLength));
            }
        }
        return readSplitSequenceLine(take);
    }

    // Passes whole lines that do not begin with `prefix`, as atEnd() and
    // readLine() would one by one; stops before a line that does, or before a
    // line that readLine() has to read. Passes nothing without AVX2.
    template <std::size_t N>
    void skipLinesWithout([[maybe_unused]] const char (&prefix)[N])
    {
#if defined(HELIX_FLATFILE_AVX2)
        if (avx2_) {
            pos_ = skipLinesAvx2(pos_, end_, prefix);
        }
#endif
    }

    // Reads up to maxLines next lines while they have the usual numbered shape
    // of 60 letters, storing their letters lower-cased from `out` on (each
    // line's stores reach 6 bytes past its letters); returns how many it read.
    std::size_t takeNumberedLines([[maybe_unused]] char* out, [[maybe_unused]] std::size_t maxLines)
    {
#if defined(HELIX_FLATFILE_AVX2)
        if (avx2_) {
            return takeNumberedLinesAvx2(pos_, end_, out, maxLines);
        }
#endif
        return 0;
    }

private:
    // Moves past the CR or LF at `lineEnd`, and past an LF right after a CR;
    // when the CR is the block's last byte, the next block decides.
    void passLineEnd(const char* lineEnd)
    {
        pos_ = lineEnd + 1;
        if (*lineEnd == '\r') {
            if (pos_ != end_) {
                pos_ += *pos_ == '\n';
            } else {
                pendingLf_ = true;
            }
        }
    }

    // Refills a used-up block; false when the data has ended (at its end or
    // at a Ctrl-Z).
    [[gnu::noinline]] bool moreData()
    {
        for (;;) {
            if (pos_ != end_ && *pos_ == ctrlZ) {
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

    // The text ends at `at` (a Ctrl-Z): nothing from there on is read.
    void endData(const char* at)
    {
        end_ = at;
        sourceDone_ = true;
        endMarkFound_ = true;
    }

    // A line that the block's end or a Ctrl-Z cuts, or the end of the data.
    [[gnu::noinline]] std::string_view readSplitLine()
    {
        if (atEnd()) {
            return {};
        }
        const char* lineStart = pos_;
        const char* scanFrom = pos_;
        for (;;) {
            const char* lineEnd = findLineEnd(scanFrom, end_);
            if (lineEnd != end_ && *lineEnd == ctrlZ) {
                endData(lineEnd);
            }
            if (lineEnd != end_) {
                const std::string_view line{lineStart,
                                            std::min(static_cast<std::size_t>(lineEnd - lineStart), maxLineLength)};
                passLineEnd(lineEnd);
                return line;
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

    // A sequence line that the block's end or a Ctrl-Z cuts, or the end of the
    // data. Only whether the line begins with "//" has to wait for its first
    // two characters; every other piece goes to `take` as soon as it is read.
    template <typename Take>
    [[gnu::noinline]] std::string_view readSplitSequenceLine(Take& take)
    {
        if (atEnd()) {
            return {};
        }
        std::size_t headLength = 0;
        bool decided = false;
        bool letters = false;
        const char* from = pos_;
        for (;;) {
            const char* lineEnd = findLineEnd(from, end_);
            if (lineEnd != end_ && *lineEnd == ctrlZ) {
                endData(lineEnd);
            }
            const std::string_view piece{from, static_cast<std::size_t>(lineEnd - from)};
            const std::size_t headBefore = headLength;
            const std::size_t toHead = std::min(piece.size(), maxLineLength - headLength);
            std::memcpy(head_.data() + headLength, piece.data(), toHead);
            headLength += toHead;
            const bool lineDone = lineEnd != end_ || sourceDone_;
            if (decided) {
                if (letters) {
                    take(piece);
                }
            } else if (headLength >= 2 || lineDone) {
                decided = true;
                letters = !startsWith(std::string_view{head_.data(), headLength}, entryEndPrefix);
                if (letters) {
                    take(std::string_view{head_.data(), headBefore}); // at most one character held back
                    take(piece);
                }
            }
            if (lineEnd != end_) {
                passLineEnd(lineEnd);
                return {head_.data(), headLength};
            }
            if (sourceDone_) {
                pos_ = end_; // a last line without a line end
                return {head_.data(), headLength};
            }
            refill();
            from = blockStart_;
        }
    }

    // Replaces the block with the next bytes of the source.
    void refill()
    {
        pos_ = end_ = blockStart_;
        if (sourceDone_) {
            return;
        }
        const std::ptrdiff_t got = source_.read(blockStart_, blockSize_);
        if (got < 0) {
            report_.end = FlatFileSearchEnd::readFailed;
            report_.errorNumber = source_.errorNumber();
            report_.damage = source_.damage();
            sourceDone_ = true;
            return;
        }
        if (got == 0) {
            sourceDone_ = true;
            return;
        }
        report_.bytesRead += static_cast<std::uint64_t>(got);
        end_ = blockStart_ + got;
        if (options_.progress && report_.bytesRead - lastProgress_ >= options_.progressInterval) {
            lastProgress_ = report_.bytesRead;
            if (!options_.progress(source_.bytesConsumed(), total_)) {
                report_.end = FlatFileSearchEnd::cancelled;
                sourceDone_ = true;
                end_ = blockStart_;
            }
        }
    }

    // The kernel's copy into a read buffer slows down several times over for
    // some alignments of the buffer (8 to 24 bytes past a 64-byte boundary on
    // some processors), and malloc gives only 16.
    static constexpr std::size_t blockAlignment = 64;
    static char* alignedBlockStart(char* storage)
    {
        const auto front = reinterpret_cast<std::uintptr_t>(storage) + maxLineLength;
        return storage + (maxLineLength + (blockAlignment - front % blockAlignment) % blockAlignment);
    }

    genefiles::ByteSource& source_;
    std::uint64_t total_;
    const FlatFileSearchOptions& options_;
    FlatFileSearchReport& report_;
    std::size_t blockSize_;
    std::unique_ptr<char[]> storage_;
    char* const blockStart_;
    const char* pos_;
    const char* end_;
#if defined(HELIX_FLATFILE_AVX2)
    const bool avx2_ = cpuHasAvx2();
#endif
    bool sourceDone_ = false;
    bool endMarkFound_ = false;
    bool pendingLf_ = false; // a CR ended the last block: an LF opening the next belongs to that line end
    std::uint64_t lastProgress_ = 0;
    // The first characters of a sequence line cut by the block's end, with
    // room for the 16-byte loads of the letter filter.
    std::array<char, maxLineLength + 16> head_{};
};

// The entry loop: finds each entry, collects its letters and searches them.
// By default an entry's letters are those of its first 231 sequence lines, at
// most 14000, collected in a SequenceBuffer. With whole entries every letter
// counts: they are collected in a chunk that is searched whenever it is full,
// keeping the last letters that a match could still start in.
class EntrySearch {
public:
    EntrySearch(BlockLineReader& reader, std::string_view pattern, const FlatFileMatchVisitor& visit,
                workspace::SequenceBuffer& work, bool wholeEntries, FlatFileSearchReport& report)
        : reader_(reader), pattern_(pattern), visit_(visit), report_(report), whole_(wholeEntries)
    {
        if (whole_) {
            capacity_ = std::max<std::size_t>(wholeChunk, 4 * pattern.size() + 256);
            ownCells_.reset(new char[capacity_]);
            cells_ = ownCells_.get();
            std::memset(cells_, ' ', capacity_);
        } else {
            work.clear();
            cells_ = work.data();
            capacity_ = workCapacity;
        }
        positions_.reserve(capacity_ + 1);
    }

    void run()
    {
        searchEntries();
        restoreBlanks();
    }

private:
    static constexpr std::size_t wholeChunk = 64 * 1024;
    static constexpr int lastLine = (lineLimitProduct - 1) / basesPerLine; // 231

    void searchEntries()
    {
        std::string_view line = reader_.readLine();
        const auto take = [this](std::string_view piece) { keepLetters(piece); };
        for (;;) {
            // The end test may refill the block under `line`: keep a LOCUS line first.
            bool locusFound = keepLocusLine(line);
            if (reader_.atEnd()) {
                return;
            }
            while (!locusFound) {
                reader_.skipLinesWithout(locusPrefix);
                if (reader_.atEnd()) {
                    return;
                }
                line = reader_.readLine();
                locusFound = keepLocusLine(line);
            }

            // At least one line is read: the one after the LOCUS line.
            do {
                reader_.skipLinesWithout(originPrefix);
                if (reader_.atEnd()) {
                    return;
                }
                line = reader_.readLine();
            } while (!startsWith(line, originPrefix));

            startEntry();
            bool dataEnded = false;
            bool lineLimitReached = false;
            for (int number = 1;; ++number) {
                number += takeNumberedLines(number);
                if (reader_.atEnd()) {
                    dataEnded = true;
                    break;
                }
                if (!whole_ && number * basesPerLine >= lineLimitProduct) {
                    line = reader_.readLine(); // contributes no letters
                    lineLimitReached = !startsWith(line, entryEndPrefix);
                    break;
                }
                line = reader_.readSequenceLine(take);
                if (startsWith(line, entryEndPrefix)) {
                    break;
                }
            }
            restoreBlanks();
            // Skips the rest of an entry cut short by the line limit, noting
            // whether any letter was left unread there.
            bool lettersLeft = lineLimitReached && hasLetter(line);
            const bool searched = !reader_.stopped() && searchEntry();
            while (searched && !dataEnded && !startsWith(line, entryEndPrefix)) {
                if (lettersLeft) {
                    reader_.skipLinesWithout(entryEndPrefix);
                }
                if (reader_.atEnd()) {
                    break;
                }
                line = reader_.readLine();
                lettersLeft = lettersLeft || (!startsWith(line, entryEndPrefix) && hasLetter(line));
            }
            if (lettersLeft || lettersDropped_) {
                ++report_.entriesCut;
            }
            if (!searched || dataEnded || reader_.atEnd()) {
                return;
            }
            line = reader_.readLine();
        }
    }

    static bool hasLetter(std::string_view line)
    {
        const auto& table = genefiles::sequenceLetterTable;
        return std::any_of(line.begin(), line.end(), [&](char c) { return table[static_cast<unsigned char>(c)] != 0; });
    }

    bool keepLocusLine(std::string_view line)
    {
        if (!startsWith(line, locusPrefix)) {
            return false;
        }
        locusLength_ = line.size();
        std::memcpy(locus_.data(), line.data(), locusLength_);
        return true;
    }

    void startEntry()
    {
        filled_ = 0; // the cells behind the new letters are blanked once the entry is read
        base_ = 0;
        lettersDropped_ = false;
    }

    // Takes the lines of the usual numbered shape from sequence line `number`
    // on, as far as the line limit and the buffer's room allow; returns how
    // many were taken.
    int takeNumberedLines(int number)
    {
        constexpr std::size_t storeOverrun = 6;
        std::size_t total = 0;
        for (;;) {
            if ((!whole_ && number > lastLine) || lettersDropped_) {
                return static_cast<int>(total);
            }
            if (filled_ + basesPerLine + storeOverrun > capacity_) {
                if (!whole_) {
                    return static_cast<int>(total);
                }
                searchChunk();
                continue;
            }
            const std::size_t room = (capacity_ - filled_ - storeOverrun) / basesPerLine;
            const std::size_t maxLines =
                whole_ ? room : std::min(room, static_cast<std::size_t>(lastLine - number + 1));
            const std::size_t taken = reader_.takeNumberedLines(cells_ + filled_, maxLines);
            if (taken != 0) {
                filled_ += taken * basesPerLine;
                dirty_ = std::max(dirty_, filled_ + storeOverrun);
            }
            total += taken;
            number += static_cast<int>(taken);
            if (taken < maxLines || !whole_) {
                return static_cast<int>(total);
            }
        }
    }

    // Stores the sequence letters of a piece of a line, lower-cased, from the
    // write position. By default none goes beyond the buffer's capacity (and
    // the entry is noted as cut); with whole entries a full chunk is searched
    // and the rest goes on. Cells behind the write position may be left dirty
    // (up to dirty_) until restoreBlanks().
    void keepLetters(std::string_view piece)
    {
        constexpr std::size_t partSize = 4096;
        while (!piece.empty()) {
            const std::string_view part = piece.substr(0, partSize);
            piece.remove_prefix(part.size());
            if (whole_ && filled_ + part.size() + 16 > capacity_) {
                searchChunk();
            }
            keepLettersOf(part);
        }
    }

    void keepLettersOf(std::string_view line)
    {
        if (lettersDropped_) {
            return;
        }
        char* cells = cells_;
#if defined(__SSE2__)
        if (filled_ + line.size() + 16 <= capacity_) {
            // Runs of letters are found from a bit mask of the line and copied
            // 16 bytes at a time; a copy may write up to 16 cells past the run,
            // which the next run or restoreBlanks() overwrites.
            const char* text = line.data();
            char* out = cells + filled_;
            const __m128i caseBit = _mm_set1_epi8(0x20);
            auto copy16 = [&](char* to, const char* from) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(v, caseBit));
            };
            const std::uint64_t low = letterMask(text, std::min<std::size_t>(line.size(), 64));
            const std::uint64_t high =
                line.size() > 64 ? letterMask(text + 64, std::min<std::size_t>(line.size() - 64, 64)) : 0;
            if (line.size() <= 128 && low == numberedLineLow && high == numberedLineHigh) {
                // The usual line: a position number and six groups of ten bases.
                for (std::size_t group = 0; group < 6; ++group) {
                    copy16(out + 10 * group, text + 10 + 11 * group);
                }
                out += 60;
            } else {
                for (std::size_t base = 0; base < line.size(); base += 64) {
                    std::uint64_t mask = base == 0    ? low
                                         : base == 64 ? high
                                                      : letterMask(text + base, std::min<std::size_t>(line.size() - base, 64));
                    while (mask != 0) {
                        const int start = std::countr_zero(mask);
                        const int length = std::countr_one(mask >> start);
                        const char* from = text + base + static_cast<std::size_t>(start);
                        for (int done = 0; done < length; done += 16) {
                            copy16(out + done, from + done);
                        }
                        out += length;
                        mask &= mask + (mask & (~mask + 1)); // clears the lowest run of ones
                    }
                }
            }
            filled_ = static_cast<std::size_t>(out - cells);
            dirty_ = std::max(dirty_, filled_ + 16);
            return;
        }
#endif
        const auto& table = genefiles::sequenceLetterTable;
        for (const char c : line) {
            const char image = table[static_cast<unsigned char>(c)];
            if (image != 0) {
                if (filled_ == capacity_) {
                    lettersDropped_ = true; // whole entries never get here: their chunk had room
                    break;
                }
                cells[filled_++] = image;
            }
        }
        dirty_ = std::max(dirty_, filled_);
    }

#if defined(__SSE2__)
    // Bit i set when text[i] (i < length <= 64) is a sequence letter in either
    // case. Three tests cover the ten letters, each exactly: OR 0x22 gives
    // 0x63 only for a c A C, OR 0x20 gives g only for g G, OR 0x21 gives u
    // only for t u T U. Reads whole 16-byte chunks, which the reader's slack
    // keeps in bounds.
    static std::uint64_t letterMask(const char* text, std::size_t length)
    {
        std::uint64_t mask = 0;
        for (std::size_t at = 0; at < length; at += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
            const __m128i ac = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x22)), _mm_set1_epi8('c'));
            const __m128i g = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('g'));
            const __m128i tu = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x21)), _mm_set1_epi8('u'));
            const __m128i hit = _mm_or_si128(_mm_or_si128(ac, g), tu);
            mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << at;
        }
        return length == 64 ? mask : mask & ((std::uint64_t{1} << length) - 1);
    }
#endif

    // Puts blanks back behind the entry's letters.
    void restoreBlanks()
    {
        const std::size_t end = std::min(dirty_, capacity_);
        if (end > filled_) {
            std::memset(cells_ + filled_, ' ', end - filled_);
        }
        dirty_ = filled_;
    }

    // Reports the matches among the letters collected so far, their positions
    // counted from the entry's first base; false when the visitor refused them.
    bool reportMatches()
    {
        restoreBlanks();
        findMatches({cells_, filled_}, pattern_, positions_);
        if (positions_.empty()) {
            return true;
        }
        if (base_ != 0) {
            for (int& position : positions_) {
                position += static_cast<int>(base_);
            }
        }
        report_.matches += positions_.size();
        if (!visit_({locus_.data(), locusLength_}, positions_)) {
            report_.end = FlatFileSearchEnd::outputFailed;
            return false;
        }
        return true;
    }

    // With whole entries: searches a full chunk, then keeps its last letters,
    // in which a match may start that the next letters complete.
    void searchChunk()
    {
        if (!chunkOk_) {
            filled_ = 0; // the output already failed: nothing more is reported
            return;
        }
        chunkOk_ = reportMatches();
        const std::size_t keep = std::min(filled_, pattern_.empty() ? 0 : pattern_.size() - 1);
        std::memmove(cells_, cells_ + filled_ - keep, keep);
        base_ += filled_ - keep;
        filled_ = keep; // the cells behind it are stale up to dirty_, the old fill
        // Positions are counted in an int: an entry longer than that is cut there.
        if (base_ > static_cast<std::size_t>(std::numeric_limits<int>::max()) - capacity_) {
            lettersDropped_ = true;
        }
    }

    bool searchEntry()
    {
        ++report_.entriesSearched;
        const bool ok = chunkOk_ && reportMatches();
        chunkOk_ = true;
        return ok;
    }

    BlockLineReader& reader_;
    std::string_view pattern_;
    const FlatFileMatchVisitor& visit_;
    FlatFileSearchReport& report_;
    const bool whole_;
    std::unique_ptr<char[]> ownCells_;
    char* cells_ = nullptr;
    std::size_t capacity_ = 0;
    std::array<char, maxLineLength> locus_{};
    std::size_t locusLength_ = 0;
    std::size_t filled_ = 0;
    std::size_t dirty_ = 0; // cells from filled_ up to here may hold stale bytes
    std::size_t base_ = 0;  // letters of the entry before cells_[0] (whole entries)
    bool lettersDropped_ = false;
    bool chunkOk_ = true;
    std::vector<int> positions_;
};

FlatFileSearchReport runSearch(genefiles::ByteSource& source, std::uint64_t total, std::string_view pattern,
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
    EntrySearch search(reader, pattern, visit, *work, options.wholeEntries, report);
    search.run();
    report.endMarkFound = reader.endMarkFound();
    report.bytesConsumed = source.bytesConsumed();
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
    const std::unique_ptr<genefiles::ByteSource> source = genefiles::openByteSource(fd);
    return runSearch(*source, total, pattern, visit, options);
}

FlatFileSearchReport scanFlatFile(genefiles::ByteSource& source, std::string_view pattern,
                                  const FlatFileMatchVisitor& visit, const FlatFileSearchOptions& options)
{
    return runSearch(source, options.totalBytes, pattern, visit, options);
}

FlatFileSearchReport scanFlatFile(std::istream& in, std::string_view pattern, const FlatFileMatchVisitor& visit,
                                  const FlatFileSearchOptions& options)
{
    StreamSource source(in);
    return runSearch(source, options.totalBytes, pattern, visit, options);
}

std::string flatFileReadMessage(std::string_view name, const FlatFileSearchReport& report)
{
    if (!report.damage.empty()) {
        return std::string(name).append(" is damaged: ").append(report.damage);
    }
    return genefiles::cannotReadMessage(name, report.errorNumber != 0 ? report.errorNumber : EIO);
}

std::string entriesCutMessage(std::uint64_t entriesCut)
{
    if (entriesCut == 0) {
        return {};
    }
    if (entriesCut == 1) {
        return "1 entry was searched over its first 13860 bases only.";
    }
    return std::to_string(entriesCut) + " entries were searched over their first 13860 bases only.";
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
