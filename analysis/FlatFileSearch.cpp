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

#include "analysis/SequenceSearch.h"
#include "genefiles/SequenceLetters.h"
#include "io/BlockLineReader.h"
#include "io/FileResult.h"
#include "io/LineKernels.h"
#include "util/SimdPaths.h"

namespace analysis {
namespace {

using genefiles::BlockLineReader;

constexpr std::size_t maxLineLength = BlockLineReader::maxLineLength;
constexpr char locusPrefix[] = "LOCUS       ";
constexpr char originPrefix[] = "ORIGIN";
constexpr char entryEndPrefix[] = "//";
constexpr int basesPerLine = 60;
constexpr int lineLimitProduct = 13900; // a sequence line is used while its number times 60 is below this
constexpr std::size_t workCapacity = workspace::SequenceBuffer::capacity;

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
        // Of a read fault and an output fault, the later one is reported.
        if (reader_.stopped() && !(report_.end == FlatFileSearchEnd::outputFailed && readStoppedBeforeOutput_)) {
            report_.end = reader_.cancelled() ? FlatFileSearchEnd::cancelled : FlatFileSearchEnd::readFailed;
            report_.errorNumber = reader_.errorNumber();
            report_.damage = reader_.damage();
        }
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
                line = reader_.readWholeLine(entryEndPrefix, take);
                if (startsWith(line, entryEndPrefix)) {
                    break;
                }
            }
            restoreBlanks();
            // Skips the rest of an entry cut short by the line limit, noting
            // whether any letter was left unread there.
            bool lettersLeft = lineLimitReached && hasLetter(line);
            const bool searched = !reader_.stopped() && report_.end == FlatFileSearchEnd::completed && searchEntry();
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
            const std::size_t taken = reader_.takeNumberedLetterLines(cells_ + filled_, maxLines);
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
#if defined(HELIX_SIMD_SSE2)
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
            const std::uint64_t low = genefiles::letterMask(text, std::min<std::size_t>(line.size(), 64));
            const std::uint64_t high =
                line.size() > 64 ? genefiles::letterMask(text + 64, std::min<std::size_t>(line.size() - 64, 64)) : 0;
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
                                                      : genefiles::letterMask(text + base, std::min<std::size_t>(line.size() - base, 64));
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
            readStoppedBeforeOutput_ = reader_.stopped();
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
    bool readStoppedBeforeOutput_ = false;
    std::vector<int> positions_;
};

FlatFileSearchReport runSearch(genefiles::ByteSource& source, std::uint64_t total, std::string_view pattern,
                               const FlatFileMatchVisitor& visit, const FlatFileSearchOptions& options)
{
    FlatFileSearchReport report;
    BlockLineReader::Progress progress;
    if (options.progress) {
        progress = [&options, total](std::uint64_t bytesConsumed) { return options.progress(bytesConsumed, total); };
    }
    BlockLineReader reader(source, options.blockSize, std::move(progress), options.progressInterval);
    std::unique_ptr<workspace::SequenceBuffer> ownWork;
    workspace::SequenceBuffer* work = options.work;
    if (work == nullptr) {
        ownWork = std::make_unique<workspace::SequenceBuffer>();
        work = ownWork.get();
    }
    EntrySearch search(reader, pattern, visit, *work, options.wholeEntries, report);
    search.run();
    report.bytesRead = reader.bytesRead();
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
    const std::unique_ptr<genefiles::ByteSource> source = genefiles::streamSource(in);
    return runSearch(*source, options.totalBytes, pattern, visit, options);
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

namespace {

// Hands each hit's three lines to `emit`; the lines are built once and only the
// number changes.
template <typename Emit>
void forEachHitText(std::string_view locusLine, std::span<const int> positions, Emit&& emit)
{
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
        emit(text.data(), static_cast<std::size_t>(end - text.data()));
    }
}

} // namespace

void writeFlatFileMatches(std::ostream& out, std::string_view locusLine, std::span<const int> positions)
{
    forEachHitText(locusLine, positions,
                   [&](const char* text, std::size_t size) { out.write(text, static_cast<std::streamsize>(size)); });
}

void appendFlatFileMatches(std::string& text, std::string_view locusLine, std::span<const int> positions)
{
    forEachHitText(locusLine, positions, [&](const char* hit, std::size_t size) { text.append(hit, size); });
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
