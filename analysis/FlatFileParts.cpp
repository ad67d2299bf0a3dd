#include "analysis/FlatFileParts.h"

#include <algorithm>
#include <array>

#include "genefiles/GenBankLines.h"
#include "io/FileWindow.h"

namespace analysis {

namespace {

// The lines that decide how the search reads on: where one of them stands
// last before a "//" line tells whether that "//" ends an entry.
using Marker = genefiles::GenBankLine;

// As the flat-file search reads the lines, so that the parts search as the whole file does.
Marker markerAt(io::FileWindow& file, std::uint64_t lineStart)
{
    std::array<char, genefiles::genBankLineKeyLength> key{};
    return genefiles::classifyGenBankLine(file.lineStart(lineStart, key.data(), key.size()),
                                          genefiles::LocusRule::columns);
}

// How much the search for a cut reads first: a few ordinary entries.
constexpr std::size_t firstCutReadSize = 16 * 1024;

// The lines that are markers start with one of these bytes.
constexpr char markerFirsts[3] = {'L', 'O', '/'};

// The last marker line before the line that starts at `lineStart`, looking
// back to the start of the file.
Marker markerBefore(io::FileWindow& file, std::uint64_t lineStart, std::uint64_t begin)
{
    for (std::uint64_t q = lineStart; q > begin;) {
        q = file.previousLineStartingWith(q, begin, markerFirsts);
        if (const Marker m = markerAt(file, q); m != Marker::other || q == begin) {
            return m;
        }
    }
    return Marker::other;
}

// The cut in [from, limit) as findEntryCut finds it, with what the windows
// before have told `cuts` of their last marker lines; the last marker line
// when there is no cut.
struct CutSearch {
    std::optional<std::uint64_t> cut;
    Marker lastMarker = Marker::other; // without a cut: the last marker line in [from, limit), other if none
};

CutSearch searchCut(int fd, std::uint64_t begin, std::uint64_t from, std::uint64_t limit, std::uint64_t size,
                    const std::atomic<bool>& stop, const PartPlan* plan, std::span<char> buffer)
{
    // Most cuts are found a few lines after `from`: read little at first, and
    // more at a time only when the cut is far (in a long entry).
    const std::uint64_t span = limit > from ? limit - from : 0;
    const auto windowSize = static_cast<std::size_t>(std::clamp<std::uint64_t>(span, 4096, cutSearchBufferSize));
    io::FileWindow file(fd, size, windowSize, &stop, firstCutReadSize,
                        buffer.size() >= windowSize ? buffer.data() : nullptr);
    if (plan != nullptr && plan->recordStarts != nullptr) {
        // The lines that may start a record, from the first that starts at
        // `from` or after it, looked for up to the limit only (a line without
        // its end may run on far).
        const RecordStartLines& starts = *plan->recordStarts;
        std::array<char, 16> key{};
        const std::size_t keyLength = std::min(starts.keyLength, key.size());
        for (std::uint64_t line = from > begin ? file.nextLineStartingWith(from - 1, starts.firsts, limit) : from;
             line < limit && line < size; line = file.nextLineStartingWith(line, starts.firsts, limit)) {
            if (starts.isStart(file.lineStart(line, key.data(), keyLength))) {
                return {line, Marker::other};
            }
        }
        return {std::nullopt, Marker::other};
    }
    std::uint64_t line = from;
    if (from > begin) {
        const int before = file.at(from - 1);
        if (before == '\r' && file.at(from) == '\n') {
            line = from + 1;
        } else if (!io::isLineEndByte(before)) {
            line = file.nextLineStart(from);
        }
    }
    const std::uint64_t firstLine = line;
    std::optional<Marker> lastMarker;       // since firstLine; unknown before it
    std::optional<Marker> markerBeforeEnd;  // the last marker before the "//" line just passed
    bool afterEntryEnd = false;
    // The last marker line before firstLine: from what the windows before
    // know of theirs, else looked for backward.
    const auto markerBeforeFirstLine = [&]() -> Marker {
        if (plan != nullptr && plan->cuts && plan->step > 0) {
            for (std::uint64_t w = (from - begin) / plan->step; w > 0; --w) {
                const WindowCuts::Window known = plan->cuts->get(w - 1);
                if (!known.known || known.cut) {
                    break;
                }
                if (static_cast<Marker>(known.lastMarker) != Marker::other) {
                    return static_cast<Marker>(known.lastMarker);
                }
                if (w == 1) {
                    return Marker::other; // no marker line since the start of the text
                }
            }
        }
        return markerBefore(file, firstLine, begin);
    };
    while (line < limit && line < size) {
        const Marker m = markerAt(file, line);
        if (afterEntryEnd && m == Marker::locus) {
            const Marker before = markerBeforeEnd ? *markerBeforeEnd : markerBeforeFirstLine();
            if (before == Marker::origin || before == Marker::other) {
                return {line, Marker::other};
            }
        }
        afterEntryEnd = m == Marker::entryEnd;
        if (afterEntryEnd) {
            markerBeforeEnd = lastMarker;
        }
        if (m != Marker::other) {
            lastMarker = m;
        }
        // Only a marker line changes what is known, and a LOCUS line right
        // after a "//" line is a cut: the lines between are passed over.
        line = afterEntryEnd ? file.nextLineStart(line) : file.nextLineStartingWith(line, markerFirsts, limit);
    }
    return {std::nullopt, lastMarker.value_or(Marker::other)};
}

// The cut of the window that starts at `from` (a window of `plan`'s file),
// from plan.cuts when a part looked through it already, else looked for and
// told to plan.cuts.
std::optional<std::uint64_t> windowCut(const PartPlan& plan, std::uint64_t from, const std::atomic<bool>& stop,
                                       std::span<char> buffer)
{
    const std::uint64_t window = (from - plan.begin) / plan.step;
    if (plan.cuts) {
        if (const WindowCuts::Window known = plan.cuts->get(window); known.known) {
            return known.cut;
        }
    }
    const std::uint64_t limit = std::min(from + plan.step, plan.size);
    const CutSearch found = searchCut(plan.fd, plan.begin, from, limit, plan.size, stop, &plan, buffer);
    if (plan.cuts && !stop.load(std::memory_order_relaxed)) {
        plan.cuts->set(window, {true, found.cut, static_cast<std::uint8_t>(found.lastMarker)});
    }
    return found.cut;
}

// The bytes of one part (see partSource).
class PartSource final : public io::ByteSource {
public:
    PartSource(const PartPlan& plan, std::uint64_t start, const std::atomic<bool>& stop, std::span<char> buffer)
        : plan_(plan), stop_(stop), buffer_(buffer),
          nextWindow_(std::min(plan.begin + (plan.window + 1) * plan.step, plan.size)),
          range_(io::fileRangeSource(plan.fd, start, std::max(start, nextWindow_))),
          rangeEnd_(std::max(start, nextWindow_))
    {
    }

    std::ptrdiff_t read(char* into, std::size_t size) override
    {
        for (;;) {
            const std::ptrdiff_t got = range_->read(into, size);
            if (got != 0) {
                if (got < 0 && !range_->damage().empty()) {
                    failWith(range_->damage());
                } else if (got < 0) {
                    failWith(range_->errorNumber());
                }
                return got;
            }
            // This stretch is read: where does the part go on to?
            consumedBefore_ += range_->bytesConsumed();
            if (ended_ || rangeEnd_ >= plan_.size || stop_.load(std::memory_order_relaxed)) {
                ended_ = true;
                range_ = io::fileRangeSource(plan_.fd, rangeEnd_, rangeEnd_);
                return 0;
            }
            const std::uint64_t from = rangeEnd_;
            const std::uint64_t limit = std::min(from + plan_.step, plan_.size);
            const std::optional<std::uint64_t> cut = windowCut(plan_, from, stop_, buffer_);
            ended_ = cut.has_value();
            rangeEnd_ = cut ? *cut : limit;
            range_ = io::fileRangeSource(plan_.fd, from, rangeEnd_);
        }
    }

    std::uint64_t bytesConsumed() const override { return consumedBefore_ + range_->bytesConsumed(); }

private:
    PartPlan plan_;
    const std::atomic<bool>& stop_;
    std::span<char> buffer_; // for the search of the cut at the part's end
    std::uint64_t nextWindow_;
    std::unique_ptr<io::ByteSource> range_;
    std::uint64_t rangeEnd_;
    std::uint64_t consumedBefore_ = 0;
    bool ended_ = false; // rangeEnd_ is where the next part starts
};

} // namespace

std::optional<std::uint64_t> findEntryCut(int fd, std::uint64_t begin, std::uint64_t from, std::uint64_t limit,
                                          std::uint64_t size, const std::atomic<bool>& stop)
{
    return searchCut(fd, begin, from, limit, size, stop, nullptr, {}).cut;
}

std::optional<std::uint64_t> partStart(const PartPlan& plan, const std::atomic<bool>& stop, std::span<char> buffer)
{
    const std::uint64_t from = plan.begin + plan.window * plan.step;
    if (plan.window == 0) {
        return from;
    }
    return windowCut(plan, from, stop, buffer);
}

std::unique_ptr<io::ByteSource> partSource(const PartPlan& plan, std::uint64_t start, const std::atomic<bool>& stop,
                                           std::span<char> buffer)
{
    return std::make_unique<PartSource>(plan, start, stop, buffer);
}

} // namespace analysis
