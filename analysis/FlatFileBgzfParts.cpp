#include "analysis/FlatFileBgzfParts.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "genefiles/GenBankLines.h"
#include "io/BgzfSource.h"
#include "io/FileDescriptor.h"

namespace analysis {

namespace {

using Marker = genefiles::GenBankLine;

constexpr std::size_t largestBlockText = 65536;

// A place in the text: `offset` bytes into the text of block `block`.
struct TextPlace {
    std::size_t block = 0;
    std::uint32_t offset = 0;
};

// Looks for the cut in the text of one window, fed from its first byte on:
// first the window's own text, then, while a line that starts in it is not
// yet known, the text after it.
class CutScan {
public:
    // Feeds `n` more bytes; true once it is decided (cut() tells).
    bool feed(const char* p, std::size_t n, bool own)
    {
        for (std::size_t i = 0; i < n && !decided_; ++i) {
            take(p[i], own);
            ++at_;
        }
        return decided_;
    }

    // The window's own text is fed whole: only a line that started in it and
    // is not yet known may still be the cut.
    bool ownEnded()
    {
        if (stage_ != Stage::key) {
            decided_ = true;
        }
        return decided_;
    }

    bool decided() const { return decided_; }
    // Where the cut is, from the window's first byte; none when the window has
    // none (also when the text ended before that was known).
    std::optional<std::uint64_t> cut() const { return decided_ ? cut_ : std::nullopt; }

private:
    enum class Stage { firstLine, lineStart, key, rest };

    void take(char c, bool own)
    {
        const bool lineEnd = c == '\r' || c == '\n';
        switch (stage_) {
        case Stage::firstLine:
        case Stage::rest:
            if (lineEnd) {
                endLine(c);
            }
            return;
        case Stage::lineStart:
            if (afterCr_ && c == '\n') {
                afterCr_ = false; // the rest of a CR LF
                return;
            }
            afterCr_ = false;
            if (!own) {
                decided_ = true; // no line that starts past the window's text is its cut
                return;
            }
            lineAt_ = at_;
            keyLength_ = 0;
            stage_ = Stage::key;
            [[fallthrough]];
        case Stage::key:
            if (lineEnd) {
                classify();
                endLine(c);
                return;
            }
            key_[keyLength_++] = c;
            if (keyLength_ == key_.size()) {
                classify();
                if (!decided_) {
                    stage_ = Stage::rest;
                }
            }
            return;
        }
    }

    void endLine(char c)
    {
        stage_ = Stage::lineStart;
        afterCr_ = c == '\r';
    }

    // As the cutter of a plain file decides, with what this window's text tells alone.
    void classify()
    {
        const Marker m = genefiles::classifyGenBankLine(std::string_view(key_.data(), keyLength_),
                                                        genefiles::LocusRule::columns);
        if (afterEntryEnd_ && m == Marker::locus && markerBeforeEnd_ == Marker::origin) {
            cut_ = lineAt_;
            decided_ = true;
            return;
        }
        afterEntryEnd_ = m == Marker::entryEnd;
        if (afterEntryEnd_) {
            markerBeforeEnd_ = lastMarker_;
        }
        if (m != Marker::other) {
            lastMarker_ = m;
        }
    }

    Stage stage_ = Stage::firstLine;
    bool afterCr_ = false;
    bool decided_ = false;
    std::uint64_t at_ = 0;
    std::uint64_t lineAt_ = 0;
    std::array<char, genefiles::genBankLineKeyLength> key_{};
    std::size_t keyLength_ = 0;
    std::optional<Marker> lastMarker_;
    std::optional<Marker> markerBeforeEnd_;
    bool afterEntryEnd_ = false;
    std::optional<std::uint64_t> cut_;
};

constexpr std::size_t compressedRead = 256u << 10; // at least a whole block: 64 KiB

// What a thread needs to read blocks: for one thread at a time.
struct BlockScratch {
    std::vector<unsigned char> compressed;
    std::unique_ptr<char[]> text{new char[largestBlockText]};
    io::BgzfBlockInflater inflater;
};

} // namespace

struct BgzfPartBuffers::Held {
    BlockScratch scratch;
    std::unique_ptr<unsigned char[]> compressed{new unsigned char[compressedRead]};
};

BgzfPartBuffers::BgzfPartBuffers() = default;

BgzfPartBuffers::~BgzfPartBuffers() = default;

BgzfPartBuffers::Held& BgzfPartBuffers::held()
{
    if (!held_) {
        held_ = std::make_unique<Held>();
    }
    return *held_;
}

class BgzfParts {
public:
    BgzfParts(std::shared_ptr<io::BgzfBlockChain> chain, std::uint64_t step)
        : chain_(std::move(chain)), step_(std::max<std::uint64_t>(step, 1)),
          windows_((chain_->sizeAtStart() - chain_->begin() + step_ - 1) / step_), cuts_(windows_)
    {
    }

    io::BgzfBlockChain& chain() { return *chain_; }
    std::uint64_t windows() const { return windows_; }
    std::uint64_t windowOf(std::uint64_t offset) const { return (offset - chain_->begin()) / step_; }
    std::uint64_t windowStart(std::uint64_t window) const { return chain_->begin() + window * step_; }

    // The cut of `window`, found once by whichever part asks first; none
    // when it has none (or the run stopped).
    std::optional<TextPlace> cutOf(std::uint64_t window, const std::atomic<bool>& stop, BlockScratch& scratch)
    {
        if (window == 0) {
            return TextPlace{};
        }
        {
            const std::lock_guard lock(mutex_);
            if (window < cuts_.size() && cuts_[window].known) {
                return cuts_[window].cut;
            }
        }
        const std::optional<TextPlace> cut = findCut(window, stop, scratch);
        if (!stop.load(std::memory_order_relaxed)) {
            const std::lock_guard lock(mutex_);
            if (window < cuts_.size()) {
                cuts_[window] = {true, cut};
            }
        }
        return cut;
    }

private:
    std::optional<TextPlace> findCut(std::uint64_t window, const std::atomic<bool>& stop, BlockScratch& scratch)
    {
        const std::uint64_t end = windowStart(window + 1);
        std::size_t index = chain_->firstFrom(windowStart(window));
        std::vector<unsigned char>& compressed = scratch.compressed;
        char* text = scratch.text.get();
        CutScan scan;
        std::vector<std::pair<std::size_t, std::uint64_t>> starts; // each own block and where its text starts
        std::uint64_t fed = 0;
        for (;; ++index) {
            const std::optional<io::BgzfBlockPlace> block = chain_->block(index);
            if (!block || stop.load(std::memory_order_relaxed)) {
                return std::nullopt; // the blocks end before it is known
            }
            const bool own = block->offset < end;
            if (!own && (starts.empty() || scan.ownEnded())) {
                break;
            }
            compressed.resize(block->size);
            if (io::readUpToAt(chain_->fd(), compressed.data(), block->size, block->offset) != block->size) {
                return std::nullopt;
            }
            const std::optional<std::uint32_t> got =
                scratch.inflater.inflate(compressed.data(), block->size, text, largestBlockText);
            if (!got) {
                return std::nullopt; // the part that reaches this block reads on with the one-thread reader
            }
            if (own) {
                starts.emplace_back(index, fed);
            }
            fed += *got;
            if (scan.feed(text, *got, own)) {
                break;
            }
        }
        const std::optional<std::uint64_t> cut = scan.cut();
        if (!cut) {
            return std::nullopt;
        }
        // The own block whose text holds the cut.
        auto holder = std::upper_bound(starts.begin(), starts.end(), *cut,
                                       [](std::uint64_t at, const auto& start) { return at < start.second; });
        --holder;
        return TextPlace{holder->first, static_cast<std::uint32_t>(*cut - holder->second)};
    }

    struct Known {
        bool known = false;
        std::optional<TextPlace> cut;
    };

    std::shared_ptr<io::BgzfBlockChain> chain_;
    const std::uint64_t step_;
    const std::uint64_t windows_;
    std::mutex mutex_;
    std::vector<Known> cuts_;
};

namespace {

class PartSource final : public BgzfPartSource {
public:
    PartSource(std::shared_ptr<BgzfParts> parts, std::uint64_t window, const std::atomic<bool>& stop,
               BgzfPartBuffers::Held& buffers)
        : parts_(std::move(parts)), stop_(stop), window_(window), windowEnd_(parts_->windowStart(window + 1)),
          compressed_(buffers.compressed.get()), scratch_(buffers.scratch)
    {
    }

    // Finds where the part starts: false when no part starts in its window.
    bool start()
    {
        const std::optional<TextPlace> start = parts_->cutOf(window_, stop_, scratch_);
        if (!start) {
            return false;
        }
        start_ = *start;
        next_ = start->block;
        return true;
    }

    std::ptrdiff_t read(char* into, std::size_t size) override
    {
        if (serial_) {
            return readSerial(into, size);
        }
        std::size_t filled = 0;
        while (filled < size) {
            if (staged_ < stageEnd_) {
                const std::size_t n = std::min(size - filled, stageEnd_ - staged_);
                std::memcpy(into + filled, scratch_.text.get() + staged_, n);
                staged_ += n;
                filled += n;
                continue;
            }
            if (ended_) {
                break;
            }
            if (serialFrom_) {
                if (filled > 0) {
                    break; // the one-thread reader goes on at the next read
                }
                serial_ = io::bgzfReaderFrom(parts_->chain().fd(), *serialFrom_, lastWasEndBlock_,
                                             parts_->chain().sizeAtStart());
                return readSerial(into, size);
            }
            nextBlock(into + filled, size - filled, filled);
        }
        return static_cast<std::ptrdiff_t>(filled);
    }

    std::uint64_t bytesConsumed() const override
    {
        return consumed_ + (serial_ ? serial_->bytesConsumed() : 0);
    }

    bool readsToEnd() const override { return serialFrom_.has_value(); }

private:
    // Takes the next block: straight into `into` when the whole of its text
    // is this part's and fits, else into the stage. Or, instead, learns that
    // the part ends there, where the next window's cut is, or that the
    // one-thread reader goes on from there.
    void nextBlock(char* into, std::size_t room, std::size_t& filled)
    {
        io::BgzfBlockChain& chain = parts_->chain();
        const std::optional<io::BgzfBlockPlace> block = chain.block(next_);
        if (!block) {
            serialFrom_ = chain.end(); // the end of the blocks
            return;
        }
        if (block->offset >= windowEnd_) {
            // Into the next window: this part ends at its cut, if it has one.
            const std::uint64_t window = parts_->windowOf(block->offset);
            windowEnd_ = parts_->windowStart(window + 1);
            limit_ = parts_->cutOf(window, stop_, scratch_);
            return;
        }
        if (limit_ && limit_->block == next_ && limit_->offset == 0) {
            ended_ = true; // the next part starts with this block
            return;
        }
        const unsigned char* bytes = compressedBlock(*block);
        if (bytes == nullptr) {
            serialFrom_ = block->offset;
            return;
        }
        const std::uint32_t text = io::BgzfBlockInflater::textSize(bytes, block->size);
        const std::uint32_t from = next_ == start_.block ? start_.offset : 0;
        const bool last = limit_ && limit_->block == next_;
        const std::uint32_t to = last ? limit_->offset : text;
        const bool direct = from == 0 && to == text && text <= room;
        const std::optional<std::uint32_t> got = scratch_.inflater.inflate(
            bytes, block->size, direct ? into : scratch_.text.get(), direct ? room : largestBlockText);
        if (!got || *got < to) {
            serialFrom_ = block->offset; // the one-thread reader says what is wrong with it
            return;
        }
        lastWasEndBlock_ = *got == 0;
        if (from == 0) {
            consumed_ += block->size; // a block is counted by the part that takes its first byte
        }
        ++next_;
        ended_ = last;
        if (direct) {
            filled += *got;
            return;
        }
        staged_ = from;
        stageEnd_ = to;
    }

    // The bytes of `block`, read with the blocks after it as far as they fit;
    // null when the file does not hold them all.
    const unsigned char* compressedBlock(const io::BgzfBlockPlace& block)
    {
        if (block.offset < bufferAt_ || block.offset + block.size > bufferAt_ + buffered_) {
            bufferAt_ = block.offset;
            buffered_ = io::readUpToAt(parts_->chain().fd(), compressed_, compressedRead, block.offset);
            if (block.size > buffered_) {
                buffered_ = 0;
                return nullptr;
            }
        }
        return compressed_ + (block.offset - bufferAt_);
    }

    std::ptrdiff_t readSerial(char* into, std::size_t size)
    {
        const std::ptrdiff_t got = serial_->read(into, size);
        adoptFailureAndNote(*serial_);
        return got;
    }

    std::shared_ptr<BgzfParts> parts_;
    const std::atomic<bool>& stop_;
    const std::uint64_t window_;
    std::size_t next_ = 0;             // the next block to take
    TextPlace start_;
    std::uint64_t windowEnd_;          // of the window of the blocks being taken
    std::optional<TextPlace> limit_;   // where the next part starts, once known
    bool ended_ = false;
    unsigned char* compressed_;        // compressedRead bytes

    std::uint64_t bufferAt_ = 0;
    std::size_t buffered_ = 0;
    BlockScratch& scratch_;            // its text: the stage, a block taken in part
    std::size_t staged_ = 0;
    std::size_t stageEnd_ = 0;
    bool lastWasEndBlock_ = false;
    std::uint64_t consumed_ = 0;
    std::optional<std::uint64_t> serialFrom_; // where the one-thread reader goes on
    std::unique_ptr<io::ByteSource> serial_;
};

} // namespace

std::shared_ptr<BgzfParts> bgzfParts(int fd, std::uint64_t begin, std::uint64_t step)
{
    std::shared_ptr<io::BgzfBlockChain> chain = io::BgzfBlockChain::open(fd, begin);
    return chain ? std::make_shared<BgzfParts>(std::move(chain), step) : nullptr;
}

std::uint64_t bgzfPartWindows(const BgzfParts& parts)
{
    return parts.windows();
}

std::unique_ptr<BgzfPartSource> bgzfPartSource(const std::shared_ptr<BgzfParts>& parts, std::uint64_t window,
                                               const std::atomic<bool>& stop, BgzfPartBuffers& buffers)
{
    auto source = std::make_unique<PartSource>(parts, window, stop, buffers.held());
    return source->start() ? std::move(source) : nullptr;
}

} // namespace analysis
