#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

#include "io/ByteSource.h"
#include "io/LineKernels.h"
#include "io/LineKernelsAvx2.h"

namespace io {

// Splits the bytes of a source into lines by the text rules of the system:
// a line ends at CR (an LF right after it belongs to that line end) or at an
// LF alone; only its first 80 characters count; the text ends at the end of
// the data or at the first Ctrl-Z; a last line without a line end counts.
// One block buffer, allocated once, with room in front of it so that the
// first 80 characters of a line cut by the block's end are moved right before
// the next block and stay contiguous: memory stays constant whatever the input.
// Besides single lines it has fast paths for the lines that make up nearly
// all of a flat file (passing lines by their first characters, and taking the
// letters of numbered sequence lines), with AVX2 where the processor has it.
class BlockLineReader {
public:
    static constexpr std::size_t maxLineLength = 80;

    // Called with the bytes taken from the file so far (compressed ones for
    // gzip input) about every progressInterval bytes read; returning false
    // ends the text there (cancelled()).
    using Progress = std::function<bool(std::uint64_t bytesConsumed)>;

    // Reads `source`, which must outlive the reader, `blockSize` bytes (at
    // least 1) at a time. `lookAheadRoom`: how many bytes lookAhead() may be
    // asked for when that is more than the block size. `storage`, when given,
    // is the reader's buffer, borrowed for its life: at least
    // storageSize(blockSize, lookAheadRoom) bytes, whatever they hold (a
    // caller that runs many readers one after another on a thread keeps one);
    // without it the reader allocates its own.
    explicit BlockLineReader(ByteSource& source, std::size_t blockSize = 1u << 20, Progress progress = {},
                             std::uint64_t progressInterval = 4u << 20, std::size_t lookAheadRoom = 0,
                             char* storage = nullptr);

    // The bytes of the buffer of a reader of these sizes.
    static constexpr std::size_t storageSize(std::size_t blockSize, std::size_t lookAheadRoom = 0)
    {
        return maxLineLength + blockAlignment + std::max(std::max<std::size_t>(blockSize, 1), lookAheadRoom) +
               readSlack;
    }

    BlockLineReader(const BlockLineReader&) = delete;
    BlockLineReader& operator=(const BlockLineReader&) = delete;

    // True when no line is left. Tested before each line.
    [[gnu::always_inline]] bool atEnd() { return (pos_ == end_ || *pos_ == textEndMark) && !moreData(); }

    // The next line, at most its first 80 characters; empty at the end. Valid
    // until the next call of readLine() or atEnd().
    [[gnu::always_inline]] std::string_view readLine()
    {
#if defined(HELIX_SIMD_SSE2)
        // With 81 bytes at hand, the line end is found from masks of five
        // chunks without a branch per chunk (most lines have 60 to 80 bytes).
        if (end_ - pos_ > static_cast<std::ptrdiff_t>(maxLineLength)) {
            const std::uint64_t low = lineStopMask(pos_) | lineStopMask(pos_ + 16) << 16 |
                                      lineStopMask(pos_ + 32) << 32 | lineStopMask(pos_ + 48) << 48;
            const std::uint64_t high = lineStopMask(pos_ + 64) | std::uint64_t{1} << 16;
            const std::size_t length = low != 0 ? static_cast<std::size_t>(std::countr_zero(low))
                                                : 64 + static_cast<std::size_t>(std::countr_zero(high));
            const char* lineEnd = pos_ + length;
            if (length < maxLineLength || *lineEnd == '\r' || *lineEnd == '\n') {
                if (*lineEnd != textEndMark) {
                    const std::string_view line{pos_, length};
                    passLineEnd(lineEnd);
                    return line;
                }
            }
        }
#endif
        if (pos_ != end_) {
            const char* lineEnd = findLineStop(pos_, end_);
            if (lineEnd != end_ && *lineEnd != textEndMark) {
                const std::string_view line{pos_, std::min(static_cast<std::size_t>(lineEnd - pos_), maxLineLength)};
                passLineEnd(lineEnd);
                return line;
            }
        }
        return readSplitLine();
    }

    // The bytes of the text from the next line on, as they are in the data
    // (line ends included), without passing them: at least `count` of them
    // (at most the block size or the look-ahead room) unless the text ends
    // first, and all that has been read besides. Reads on, blockSize bytes at
    // most at a time, into the room after what is at hand. Valid until the
    // next read.
    std::string_view lookAhead(std::size_t count);

    // Passes a UTF-8 byte-order mark (EF BB BF) at the next line's start, if
    // one is there; for the start of a text, before its first line is read.
    void skipByteOrderMark()
    {
        if (lookAhead(3).starts_with("\xEF\xBB\xBF")) {
            pos_ += 3;
        }
    }

    // The next line's first 80 characters, leaving the rest of a longer line
    // for moreOfLine(); empty at the end. Before the next atEnd() or read, the
    // rest must be used up by moreOfLine() or passed by skipRestOfLine().
    // Valid until the next call.
    std::string_view readLineStart();

    // The characters of the line begun by readLineStart() beyond its first 80,
    // one piece (never empty) per call, in order; false once the line is used
    // up (its line end passed). Valid until the next call.
    bool moreOfLine(std::string_view& piece);

    // Passes what is left of the line begun by readLineStart().
    void skipRestOfLine()
    {
        std::string_view piece;
        while (moreOfLine(piece)) {
        }
    }

    // Reads the next line whole: hands every piece of it, however long, to
    // `take` in order, unless the line begins with `unlessPrefix` (at most 80
    // characters). Returns the line's first 80 characters at most, for the
    // prefix tests; valid until the next read. At most 16 bytes past each
    // piece are readable, for the 16-byte loads of a letter filter.
    template <std::size_t N, typename Take>
    [[gnu::always_inline]] std::string_view readWholeLine(const char (&unlessPrefix)[N], Take&& take)
    {
        static_assert(N >= 2 && N - 1 <= maxLineLength);
        if (pos_ != end_) {
            const char* lineEnd = findLineStop(pos_, end_);
            if (lineEnd != end_ && *lineEnd != textEndMark) {
                const std::string_view whole{pos_, static_cast<std::size_t>(lineEnd - pos_)};
                passLineEnd(lineEnd);
                if (!startsWith(whole, unlessPrefix)) {
                    take(whole);
                }
                return whole.substr(0, std::min(whole.size(), maxLineLength));
            }
        }
        return readSplitWholeLine(unlessPrefix, take);
    }

    // Passes whole lines that do not begin with `prefix` (two characters at
    // least), as atEnd() and readLine() would one by one; stops before a line
    // that does, or before a line that readLine() has to read. May pass
    // nothing (it always does without AVX2).
    template <std::size_t N>
    void skipLinesWithout([[maybe_unused]] const char (&prefix)[N])
    {
        static_assert(N >= 3, "two characters at least");
#if defined(HELIX_SIMD_AVX2_DISPATCH)
        if (avx2_) {
            pos_ = avx2::skipLinesWithoutPrefix(pos_, end_, prefix, N - 1);
        }
#endif
    }

    // The same for lines that begin with none of three prefixes.
    template <std::size_t A, std::size_t B, std::size_t C>
    void skipLinesWithoutAny([[maybe_unused]] const char (&first)[A], [[maybe_unused]] const char (&second)[B],
                             [[maybe_unused]] const char (&third)[C])
    {
        static_assert(A >= 3 && B >= 3 && C >= 3, "two characters at least");
#if defined(HELIX_SIMD_AVX2_DISPATCH)
        if (avx2_) {
            const avx2::LinePrefix prefixes[3] = {{first, A - 1}, {second, B - 1}, {third, C - 1}};
            pos_ = avx2::skipLinesWithoutPrefixes(pos_, end_, prefixes);
        }
#endif
    }

    // Reads up to maxLines next lines while they have the numbered shape of
    // 60 letters (avx2::takeNumberedLetterLines), storing their letters
    // lower-cased from `out` on (each line's stores reach 6 bytes past its
    // letters); returns how many it read. May read none (it always reads none
    // without AVX2).
    std::size_t takeNumberedLetterLines([[maybe_unused]] char* out, [[maybe_unused]] std::size_t maxLines)
    {
#if defined(HELIX_SIMD_AVX2_DISPATCH)
        if (avx2_) {
            return avx2::takeNumberedLetterLines(pos_, end_, out, maxLines);
        }
#endif
        return 0;
    }

    // Reads whole lines from the next line on while they hold no stop byte of
    // `rule` and end within the block, up to about `room` bytes of them,
    // storing their kept bytes lower-cased from `out` on (the stores reach 32
    // bytes past what is kept); returns how many bytes it stored. May read
    // none: the caller then reads the next line as usual.
    std::size_t takeSequenceLines(char* out, std::size_t room, const SequenceLineRule& rule)
    {
        if (pendingLf_ || restPending_ || pos_ == end_) {
            return 0;
        }
#if defined(HELIX_SIMD_AVX2_DISPATCH)
        if (avx2_) {
            return avx2::takeSequenceLineBytes(pos_, end_, out, room, rule);
        }
#endif
        return takeSequenceLineBytesPortable(pos_, end_, out, room, rule);
    }

    // True once the text ended early: a read failed or the progress watcher
    // asked to stop.
    bool stopped() const { return readFailed_ || cancelled_; }
    bool readFailed() const { return readFailed_; }
    bool cancelled() const { return cancelled_; }
    // The errno of a failed read, or 0; why compressed data could not be
    // decompressed, or empty.
    int errorNumber() const { return errorNumber_; }
    std::string_view damage() const { return damage_; }

    // True once a Ctrl-Z has ended the text.
    bool endMarkFound() const { return endMarkFound_; }

    // After a Ctrl-Z: how many bytes of the data follow it, which the text
    // leaves unread; the source is read on to its end to count them (the
    // first call; a read failure counts what came before it). 0 without a
    // Ctrl-Z, or when it was the data's last byte.
    std::uint64_t bytesAfterEndMark();

    // Bytes taken from the source (decompressed) so far.
    std::uint64_t bytesRead() const { return bytesRead_; }

private:
    template <std::size_t N>
    static bool startsWith(std::string_view line, const char (&prefix)[N])
    {
        return line.size() >= N - 1 && std::memcmp(line.data(), prefix, N - 1) == 0;
    }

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
    [[gnu::noinline]] bool moreData();

    // The text ends at `at` (a Ctrl-Z): nothing from there on is read.
    void endData(const char* at)
    {
        leftAfterMark_ = static_cast<std::uint64_t>(end_ - at - 1);
        restAfterMark_ = !sourceDone_;
        end_ = at;
        sourceDone_ = true;
        endMarkFound_ = true;
    }

    // A line that the block's end or a Ctrl-Z cuts, or the end of the data.
    [[gnu::noinline]] std::string_view readSplitLine();

    // A whole line that the block's end or a Ctrl-Z cuts, or the end of the
    // data. Only whether the line begins with the prefix has to wait for its
    // first characters; every other piece goes to `take` as soon as it is read.
    template <std::size_t N, typename Take>
    [[gnu::noinline]] std::string_view readSplitWholeLine(const char (&unlessPrefix)[N], Take& take)
    {
        constexpr std::size_t prefixLength = N - 1;
        if (atEnd()) {
            return {};
        }
        std::size_t headLength = 0;
        bool decided = false;
        bool letters = false;
        const char* from = pos_;
        for (;;) {
            const char* lineEnd = findLineStop(from, end_);
            if (lineEnd != end_ && *lineEnd == textEndMark) {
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
            } else if (headLength >= prefixLength || lineDone) {
                decided = true;
                letters = !startsWith(std::string_view{head_.data(), headLength}, unlessPrefix);
                if (letters) {
                    take(std::string_view{head_.data(), headBefore}); // the characters held back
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
    void refill();

    // Moves the first `kept` characters of the line begun at `lineStart` to just
    // before the block, then refills the block: returns where the line now starts.
    const char* carryIntoNextBlock(const char* lineStart, std::size_t kept);

    // Reads up to `size` bytes of the source into `into`: how many came, 0 at
    // the end of the data, after a failed read or once the progress watcher
    // asked to stop (each of which ends the data).
    std::size_t readSource(char* into, std::size_t size);

    // Bytes after the block that the 16-byte loads at the end of a line and
    // the AVX2 loops may touch.
    static constexpr std::size_t readSlack = 64;
    static_assert(readSlack >= avx2::loadOverrun && readSlack >= 16);
    // The kernel's copy into a read buffer slows down several times over for
    // some alignments of the buffer (8 to 24 bytes past a 64-byte boundary on
    // some processors), and malloc gives only 16.
    static constexpr std::size_t blockAlignment = 64;
    static char* alignedBlockStart(char* storage);

    ByteSource& source_;
    Progress progress_;
    std::uint64_t progressInterval_;
    std::size_t blockSize_;
    std::size_t roomSize_; // the block size, or the look-ahead room when that is larger
    std::unique_ptr<char[]> ownStorage_; // none when the buffer is borrowed
    char* const blockStart_;
    const char* pos_;
    const char* end_;
#if defined(HELIX_SIMD_AVX2_DISPATCH)
    const bool avx2_ = util::avx2Available();
#endif
    bool sourceDone_ = false;
    bool endMarkFound_ = false;
    std::uint64_t leftAfterMark_ = 0; // bytes of the block after the Ctrl-Z
    bool restAfterMark_ = false;      // the source had not ended at the Ctrl-Z
    bool pendingLf_ = false; // a CR ended the last block: an LF opening the next belongs to that line end
    bool restPending_ = false; // readLineStart() left characters of its line for moreOfLine()
    bool readFailed_ = false;
    bool cancelled_ = false;
    int errorNumber_ = 0;
    std::string_view damage_;
    std::uint64_t bytesRead_ = 0;
    std::uint64_t lastProgress_ = 0;
    // The first characters of a whole line cut by the block's end, with room
    // for the 16-byte loads of a letter filter.
    std::array<char, maxLineLength + 16> head_{};
};

} // namespace io
