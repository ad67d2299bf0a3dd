/*
 * Searches a GenBank flat file for a pattern and turns the hits into result lines and user
 * messages. The scanFlatFile overloads each obtain a byte source and pass it to runSearch, which
 * sets up the buffers, the line reader and an EntrySearch. EntrySearch takes entries from the
 * entry reader, searches their letters and hands the positions to a visitor. The report is shared
 * by these steps: its `end` field both records the outcome and stops the loop. writeFlatFileSearch
 * plugs in a visitor that writes to a stream.
 */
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

#include "analysis/SequenceSearch.h"
#include "genefiles/GenBankEntryReader.h"
#include "io/BlockLineReader.h"
#include "io/FileResult.h"

namespace analysis {
namespace {

using io::BlockLineReader;

// Also bounds the LOCUS text repeated with every hit, and with it the fixed buffer in
// forEachHitText.
constexpr std::size_t maxLineLength = io::BlockLineReader::maxLineLength;

// The match loop over the entries of the GenBank entry reader: each entry's
// letters (with whole entries, each chunk of them) are searched and the
// matches handed to the visitor.
class EntrySearch {
public:
    // A match split between two chunks leaves at most one letter less than the pattern in the
    // first, 5 for a pattern of 6, and the entry reader is given that number. An empty pattern
    // gives 0 because size() - 1 would wrap around. The callback holds `this`, so the object must
    // stay where it was built. The buffers, the report and the visitor are borrowed and must
    // outlive it.
    EntrySearch(io::BlockLineReader& lines, std::string_view pattern, const FlatFileMatchVisitor& visit,
                workspace::SequenceBuffer& work, bool wholeEntries, FlatFileSearchReport& report,
                std::vector<int>& chunkPositions, std::vector<FlatFilePosition>& positions)
        : lines_(lines),
          pattern_(pattern),
          visit_(visit),
          report_(report),
          entries_(lines, work, wholeEntries, pattern.empty() ? 0 : pattern.size() - 1,
                   [this](std::string_view letters, std::size_t before) { return reportMatches(letters, before); }),
          chunkPositions_(chunkPositions),
          positions_(positions)
    {
    }

    void run()
    {
        while (entries_.nextEntry()) {
            // `end` may already be outputFailed here, set by reportMatches when the entry reader
            // called back with a chunk. It is therefore tested before the entry is counted and
            // searched.
            const bool searched =
                !lines_.stopped() && report_.end == FlatFileSearchEnd::completed && searchEntry();
            // finishEntry belongs to an entry whose search went through; one given up is only
            // asked whether it was cut so far.
            if (searched ? entries_.finishEntry() : entries_.cutSoFar()) {
                ++report_.entriesCut;
                // The key is the number of bases searched over: the letters of earlier chunks plus
                // those held now. Entries cut at the same length share one figure.
                ++report_.cutEntryBases[entries_.lettersBefore() + entries_.letters().size()];
            }
            if (!searched) {
                break;
            }
        }
        // Of a read fault and an output fault, the later one is reported.
        if (lines_.stopped() && !(report_.end == FlatFileSearchEnd::outputFailed && readStoppedBeforeOutput_)) {
            // A cancel stops the line reader just as a read fault does, so the two are told apart
            // here.
            report_.end = lines_.cancelled() ? FlatFileSearchEnd::cancelled : FlatFileSearchEnd::readFailed;
            report_.errorNumber = lines_.errorNumber();
            report_.damage = lines_.damage();
        }
    }

private:
    // Reports the matches among `letters`, their positions counted from the
    // entry's first base; false when the visitor refused them.
    bool reportMatches(std::string_view letters, std::size_t lettersBefore)
    {
        // The result vector is a member reference used again for every chunk, which saves an
        // allocation per call.
        findMatches(letters, pattern_, chunkPositions_);
        if (chunkPositions_.empty()) {
            return true;
        }
        // An entry of any length: its positions are counted in 64 bits.
        positions_.clear();
        for (const int position : chunkPositions_) {
            // With 10000 letters before this chunk, a match at 3 within it is reported at 10003.
            positions_.push_back(static_cast<FlatFilePosition>(position) + lettersBefore);
        }
        // Added before the visitor runs, so matches it refuses are in the total too.
        report_.matches += positions_.size();
        if (!visit_(entries_.locusLine(), positions_)) {
            report_.end = FlatFileSearchEnd::outputFailed;
            // Remembers which fault came first: if reading had already stopped, the output fault
            // is the later one and run() leaves it in the report.
            readStoppedBeforeOutput_ = lines_.stopped();
            return false;
        }
        return true;
    }

    bool searchEntry()
    {
        ++report_.entriesSearched;
        return !entries_.chunkRefused() && reportMatches(entries_.letters(), entries_.lettersBefore());
    }

    io::BlockLineReader& lines_;
    std::string_view pattern_;
    const FlatFileMatchVisitor& visit_;
    FlatFileSearchReport& report_;
    genefiles::GenBankEntryReader entries_;
    bool readStoppedBeforeOutput_ = false;
    std::vector<int>& chunkPositions_;        // within the letters searched
    std::vector<FlatFilePosition>& positions_; // within the entry
};

FlatFileSearchReport runSearch(io::ByteSource& source, std::uint64_t total, std::string_view pattern,
                               const FlatFileMatchVisitor& visit, const FlatFileSearchOptions& options)
{
    // Starts as completed; only a refusing visitor or a stopped reader changes that.
    FlatFileSearchReport report;
    io::BlockLineReader::Progress progress;
    if (options.progress) {
        // Without a caller's callback `progress` stays empty. The lambda refers to `options`,
        // which outlives the reader because both are confined to this call.
        progress = [&options, total](std::uint64_t bytesConsumed) { return options.progress(bytesConsumed, total); };
    }
    // Declared before the reader and the search, so that it is destroyed after them; both work in
    // its memory.
    std::unique_ptr<FlatFileSearchBuffers> ownBuffers;
    FlatFileSearchBuffers* buffers = options.buffers;
    if (buffers == nullptr) {
        ownBuffers = std::make_unique<FlatFileSearchBuffers>();
        buffers = ownBuffers.get();
    }
    const std::size_t storage = io::BlockLineReader::storageSize(options.blockSize);
    // The block only grows. Lent buffers that served a larger block size are used as they are, and
    // blockBytes must keep telling the real size of the allocation.
    if (buffers->blockBytes < storage) {
        buffers->block.reset(new char[storage]());
        buffers->blockBytes = storage;
    }
    io::BlockLineReader reader(source, options.blockSize, std::move(progress), options.progressInterval, 0,
                               buffers->block.get());
    // A sequence buffer named in the options goes before the one in the lent buffers.
    workspace::SequenceBuffer* work = options.work != nullptr ? options.work : &buffers->work;
    EntrySearch search(reader, pattern, visit, *work, options.wholeEntries, report, buffers->chunkPositions,
                       buffers->positions);
    search.run();
    report.endMarkFound = reader.endMarkFound();
    report.sourceNote = source.note();
    if (report.endMarkFound && report.end == FlatFileSearchEnd::completed) {
        // After a cancelled or failed search the number stays 0, for which endMarkMessage returns
        // no text.
        report.bytesAfterEndMark = reader.bytesAfterEndMark();
    }
    report.bytesRead = reader.bytesRead();
    report.bytesConsumed = source.bytesConsumed();
    return report;
}

FlatFileMatchVisitor streamWriter(std::ostream& out)
{
    // Holds the stream by reference, so the visitor must not outlive it. A stream that has failed
    // converts to false, which ends the search as outputFailed.
    return [&out](std::string_view locusLine, std::span<const FlatFilePosition> positions) {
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
    // A total given by the caller wins. Only a regular file has a size that tells its length; for
    // a pipe, or when fstat fails, the total stays 0, meaning unknown.
    if (total == 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        total = static_cast<std::uint64_t>(info.st_size);
    }
    const std::unique_ptr<io::ByteSource> source = io::openByteSource(fd);
    return runSearch(*source, total, pattern, visit, options);
}

FlatFileSearchReport scanFlatFile(io::ByteSource& source, std::string_view pattern,
                                  const FlatFileMatchVisitor& visit, const FlatFileSearchOptions& options)
{
    // The caller keeps the source. Its length is not looked up here, so the progress total is
    // whatever the options say.
    return runSearch(source, options.totalBytes, pattern, visit, options);
}

FlatFileSearchReport scanFlatFile(std::istream& in, std::string_view pattern, const FlatFileMatchVisitor& visit,
                                  const FlatFileSearchOptions& options)
{
    const std::unique_ptr<io::ByteSource> source = io::streamSource(in);
    return runSearch(*source, options.totalBytes, pattern, visit, options);
}

std::string flatFileReadMessage(std::string_view name, const FlatFileSearchReport& report)
{
    // A damage text takes precedence over the error number.
    return io::fileMessage(!report.damage.empty() ? io::FileError::damaged(name, report.damage)
                                                  : io::FileError::system(io::FileAction::read, name, report.errorNumber));
}

std::string noEntriesMessage(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    // "data/sample.seq" becomes "sample.seq"; a path without a slash is used whole.
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return std::string(name) + " holds no GenBank entry.";
}

std::string endMarkMessage(std::uint64_t bytesAfterEndMark)
{
    if (bytesAfterEndMark == 0) {
        return {};
    }
    return "The text ends at a Ctrl-Z character: " +
           (bytesAfterEndMark == 1 ? std::string("the 1 byte") : "the " + std::to_string(bytesAfterEndMark) + " bytes") +
           " after it " + (bytesAfterEndMark == 1 ? "was" : "were") + " not read.";
}

std::string entriesCutMessage(const CutEntryBases& cut)
{
    std::uint64_t entries = 0;
    for (const auto& [bases, count] : cut) {
        entries += count;
    }
    // Tests the sum of the counts and not only the map's size, and returns before cut.begin() is
    // read below.
    if (entries == 0) {
        return {};
    }
    const std::string start = entries == 1 ? "1 entry was searched over its first "
                                           : std::to_string(entries) + " entries were searched over their first ";
    if (cut.size() == 1) {
        return start + std::to_string(cut.begin()->first) + " bases only.";
    }
    // The largest figures first, each with its entries; more than one further
    // figure as one range.
    const std::size_t named = cut.size() <= 4 ? cut.size() : 3;
    std::vector<std::string> items;
    // The map is sorted upwards, so walking it backwards gives the largest figures first.
    auto figure = cut.rbegin();
    for (; figure != cut.rend() && items.size() < named; ++figure) {
        items.push_back(std::to_string(figure->first) + " (" + std::to_string(figure->second) + ")");
    }
    if (figure != cut.rend()) {
        std::uint64_t rest = 0;
        // The walk stopped at the largest figure not yet named, which is the top of the range; the
        // map's first key is its bottom. Figures 14000 (1), 13860 (2), 9240 (1), 8000 (4) and 120
        // (1) end in "9240 (1) or 120 to 8000 (5)".
        const std::uint64_t highest = figure->first;
        for (; figure != cut.rend(); ++figure) {
            rest += figure->second;
        }
        items.push_back(std::to_string(cut.begin()->first) + " to " + std::to_string(highest) + " (" +
                        std::to_string(rest) + ")");
    }
    std::string text = start;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The last item is joined with " or ", the ones between with a comma.
        text += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
    }
    return text + " bases only.";
}

namespace {

// Hands each hit's three lines to `emit`; the lines are built once and only the
// number changes.
template <typename Emit>
void forEachHitText(std::string_view locusLine, std::span<const FlatFilePosition> positions, Emit&& emit)
{
    // The 24 extra characters hold the line end after the LOCUS text (2), up to 17 digits and the
    // 5 closing characters.
    std::array<char, maxLineLength + 24> text{};
    // A longer line is cut here, since the buffer has no room for more.
    const std::size_t locusLength = std::min(locusLine.size(), maxLineLength);
    std::memcpy(text.data(), locusLine.data(), locusLength);
    char* const numberStart = text.data() + locusLength + 2;
    numberStart[-2] = '\r';
    numberStart[-1] = '\n';
    for (const FlatFilePosition position : positions) {
        // The limit keeps 5 characters free for the closing line ends and the blank line.
        char* end = std::to_chars(numberStart, text.data() + text.size() - 5, position).ptr;
        // Written again for each hit because its place moves with the number of digits, as from 99
        // to 100.
        std::memcpy(end, "\r\n \r\n", 5);
        end += 5;
        // The next hit overwrites this text, so `emit` must use or copy it before returning.
        emit(text.data(), static_cast<std::size_t>(end - text.data()));
    }
}

} // namespace

void writeFlatFileMatches(std::ostream& out, std::string_view locusLine, std::span<const FlatFilePosition> positions)
{
    forEachHitText(locusLine, positions,
                   [&](const char* text, std::size_t size) { out.write(text, static_cast<std::streamsize>(size)); });
}

void appendFlatFileMatches(std::string& text, std::string_view locusLine, std::span<const FlatFilePosition> positions)
{
    forEachHitText(locusLine, positions, [&](const char* hit, std::size_t size) { text.append(hit, size); });
}

FlatFileSearchReport writeFlatFileSearch(int fd, std::string_view pattern, std::ostream& out,
                                         const FlatFileSearchOptions& options)
{
    // The temporary visitor lives until scanFlatFile returns, which is as long as it is needed.
    return scanFlatFile(fd, pattern, streamWriter(out), options);
}

FlatFileSearchReport writeFlatFileSearch(std::istream& in, std::string_view pattern, std::ostream& out,
                                         const FlatFileSearchOptions& options)
{
    return scanFlatFile(in, pattern, streamWriter(out), options);
}

} // namespace analysis
