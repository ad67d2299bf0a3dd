#include "genefiles/GenBankEntryReader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "genefiles/GenBankLines.h"
#include "genefiles/SequenceLetters.h"
#include "io/LineKernels.h"
#include "util/SimdPaths.h"

namespace genefiles {

namespace {

constexpr int basesPerLine = 60;
constexpr int lineLimitProduct = 13900; // a sequence line is used while its number times 60 is below this
constexpr int lastLine = (lineLimitProduct - 1) / basesPerLine; // 231
constexpr std::size_t wholeChunk = 64 * 1024;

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

bool hasLetter(std::string_view line)
{
    return std::any_of(line.begin(), line.end(),
                       [](char c) { return geneLetterTable[static_cast<unsigned char>(c)] != 0; });
}

} // namespace

GenBankEntryReader::GenBankEntryReader(io::BlockLineReader& lines, workspace::SequenceBuffer& work, bool wholeEntries,
                                       std::size_t overlap, FullChunk fullChunk)
    : lines_(lines), whole_(wholeEntries), overlap_(overlap), fullChunk_(std::move(fullChunk))
{
    if (whole_) {
        capacity_ = std::max<std::size_t>(wholeChunk, 4 * overlap + 260);
        ownCells_.reset(new char[capacity_]);
        cells_ = ownCells_.get();
        std::memset(cells_, ' ', capacity_);
    } else {
        work.clear();
        cells_ = work.data();
        capacity_ = workspace::SequenceBuffer::capacity;
    }
}

bool GenBankEntryReader::keepLocusLine(std::string_view line)
{
    if (!isLocusLine(line, LocusRule::columns)) {
        return false;
    }
    locusLength_ = line.size();
    std::memcpy(locus_.data(), line.data(), locusLength_);
    return true;
}

bool GenBankEntryReader::nextEntry()
{
    bool locusFound = false;
    if (!started_) {
        started_ = true;
        line_ = lines_.readLine();
        locusFound = keepLocusLine(line_);
    } else if (nextLocusRead_) {
        // The entry before ended at this LOCUS line without ORIGIN or "//".
        nextLocusRead_ = false;
        locus_ = pendingLocus_;
        locusLength_ = pendingLocusLength_;
        locusFound = true;
    } else {
        if (dataEnded_ || lines_.atEnd()) {
            return false;
        }
        line_ = lines_.readLine();
        // The end test may refill the block under `line_`: keep a LOCUS line first.
        locusFound = keepLocusLine(line_);
    }
    if (lines_.atEnd()) {
        return false;
    }
    while (!locusFound) {
        lines_.skipLinesWithout(locusColumns);
        if (lines_.atEnd()) {
            return false;
        }
        line_ = lines_.readLine();
        locusFound = keepLocusLine(line_);
    }

    // The header runs to the ORIGIN line. An entry that ends first (at its
    // "//", or where the next one's LOCUS line begins) has no sequence, as a
    // CON entry with its CONTIG line has none.
    filled_ = 0;
    base_ = 0;
    lettersDropped_ = false;
    chunkRefused_ = false;
    lettersLeft_ = false;
    dataEnded_ = false;
    for (;;) {
        // Header lines are passed a vector at a time up to one that may end it.
        lines_.skipLinesWithoutAny(originKeyword, entryEndMark, locusColumns);
        if (lines_.atEnd()) {
            return false;
        }
        line_ = lines_.readLine();
        const GenBankLine kind = classifyGenBankLine(line_, LocusRule::columns);
        if (kind == GenBankLine::origin) {
            break;
        }
        if (kind == GenBankLine::entryEnd) {
            restoreBlanks();
            return true;
        }
        if (kind == GenBankLine::locus) {
            restoreBlanks();
            // This entry's LOCUS line is kept for the one returned now; the
            // next call takes the new one up from here.
            pendingLocusLength_ = line_.size();
            std::memcpy(pendingLocus_.data(), line_.data(), pendingLocusLength_);
            nextLocusRead_ = true;
            return true;
        }
    }

    collectLetters();
    return true;
}

void GenBankEntryReader::collectLetters()
{
    filled_ = 0; // the cells behind the new letters are blanked once the entry is read
    base_ = 0;
    lettersDropped_ = false;
    chunkRefused_ = false;
    dataEnded_ = false;
    bool lineLimitReached = false;
    const auto take = [this](std::string_view piece) { keepLetters(piece); };
    for (int number = 1;; ++number) {
        number += takeNumberedLines(number);
        if (lines_.atEnd()) {
            dataEnded_ = true;
            break;
        }
        if (!whole_ && number * basesPerLine >= lineLimitProduct) {
            line_ = lines_.readLine(); // contributes no letters
            lineLimitReached = !isEntryEnd(line_);
            break;
        }
        line_ = lines_.readWholeLine(entryEndMark, take);
        if (isEntryEnd(line_)) {
            break;
        }
    }
    restoreBlanks();
    lettersLeft_ = lineLimitReached && hasLetter(line_);
}

bool GenBankEntryReader::finishEntry()
{
    if (nextLocusRead_) {
        return false; // the entry had no sequence and the next one has begun
    }
    // The rest of an entry cut short by the line limit is passed, noting
    // whether any letter was left unread there.
    while (!dataEnded_ && !isEntryEnd(line_)) {
        if (lettersLeft_) {
            lines_.skipLinesWithout(entryEndMark);
        }
        if (lines_.atEnd()) {
            break;
        }
        line_ = lines_.readLine();
        lettersLeft_ = lettersLeft_ || (!isEntryEnd(line_) && hasLetter(line_));
    }
    return cutSoFar();
}

// Takes the lines of the usual numbered shape from sequence line `number`
// on, as far as the line limit and the buffer's room allow; returns how
// many were taken.
int GenBankEntryReader::takeNumberedLines(int number)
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
            fullChunk();
            continue;
        }
        const std::size_t room = (capacity_ - filled_ - storeOverrun) / basesPerLine;
        const std::size_t maxLines = whole_ ? room : std::min(room, static_cast<std::size_t>(lastLine - number + 1));
        const std::size_t taken = lines_.takeNumberedLetterLines(cells_ + filled_, maxLines);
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
// write position. By default none goes beyond the buffer's capacity (and the
// entry is noted as cut); with whole entries a full chunk is handed on and the
// rest goes on. Cells behind the write position may be left dirty (up to
// dirty_) until restoreBlanks().
void GenBankEntryReader::keepLetters(std::string_view piece)
{
    constexpr std::size_t partSize = 4096;
    while (!piece.empty()) {
        const std::string_view part = piece.substr(0, partSize);
        piece.remove_prefix(part.size());
        if (whole_ && filled_ + part.size() + 16 > capacity_) {
            fullChunk();
        }
        keepLettersOf(part);
    }
}

void GenBankEntryReader::keepLettersOf(std::string_view line)
{
    if (lettersDropped_) {
        return;
    }
    char* cells = cells_;
#if defined(HELIX_SIMD_SSE2)
    if (filled_ + line.size() + 16 <= capacity_) {
        // Runs of letters are found from a bit mask of the line and copied 16
        // bytes at a time; a copy may write up to 16 cells past the run, which
        // the next run or restoreBlanks() overwrites. The line reader keeps 16
        // bytes past each piece readable.
        const char* text = line.data();
        char* out = cells + filled_;
        const __m128i caseBit = _mm_set1_epi8(0x20);
        auto copy16 = [&](char* to, const char* from) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(v, caseBit));
        };
        const std::uint64_t low = io::letterMask(text, std::min<std::size_t>(line.size(), 64));
        const std::uint64_t high =
            line.size() > 64 ? io::letterMask(text + 64, std::min<std::size_t>(line.size() - 64, 64)) : 0;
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
                                                  : io::letterMask(text + base, std::min<std::size_t>(line.size() - base, 64));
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
    for (const char c : line) {
        const char image = geneLetterTable[static_cast<unsigned char>(c)];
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

// Puts blanks back behind the entry's letters.
void GenBankEntryReader::restoreBlanks()
{
    const std::size_t end = std::min(dirty_, capacity_);
    if (end > filled_) {
        std::memset(cells_ + filled_, ' ', end - filled_);
    }
    dirty_ = filled_;
}

// With whole entries: hands on a full chunk, then keeps its last letters, in
// which a match may start that the next letters complete.
void GenBankEntryReader::fullChunk()
{
    if (chunkRefused_) {
        filled_ = 0; // the handler refused a chunk already: the rest goes nowhere
        return;
    }
    restoreBlanks();
    chunkRefused_ = fullChunk_ && !fullChunk_(letters(), base_);
    const std::size_t keep = std::min(filled_, overlap_);
    std::memmove(cells_, cells_ + filled_ - keep, keep);
    base_ += filled_ - keep;
    filled_ = keep; // the cells behind it are stale up to dirty_, the old fill
}

} // namespace genefiles
