#include "io/BgzfSource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include <isa-l/igzip_lib.h>

#include "io/FileDescriptor.h"
#include "io/FileResult.h"
#include "io/StopSignal.h"
#include "util/ThreadSafety.h"

namespace io {

namespace {

constexpr std::uint32_t largestBlockText = 65536;

// One BGZF block within a batch's compressed bytes.
struct Block {
    std::uint32_t start = 0; // of its header, in the batch's bytes
    std::uint32_t size = 0;  // header, deflate data and trailer
    std::uint32_t data = 0;  // where its deflate data starts, in the batch's bytes
    std::uint32_t text = 0;  // its trailer's ISIZE
};

enum class BlockFound { whole, more, other };

// The BGZF block at `p` when `available` bytes hold it whole: the header's
// fixed bytes with only FEXTRA set, the "BC" subfield (found as the
// one-thread reader finds it) giving a size that holds the header and the
// trailer, and no more than 64 KiB of text. `more` when its size is known
// and the bytes end first; `other` for anything else.
BlockFound headerAt(const unsigned char* p, std::size_t available, std::size_t& size, std::size_t& data)
{
    if (available < 12) {
        return available > 0 && p[0] != 0x1f ? BlockFound::other : BlockFound::more;
    }
    if (p[0] != 0x1f || p[1] != 0x8b || p[2] != 8 || p[3] != 0x04) {
        return BlockFound::other;
    }
    const std::size_t extraLength = p[10] | static_cast<std::size_t>(p[11]) << 8;
    if (available < 12 + extraLength) {
        return BlockFound::more;
    }
    size = 0;
    for (std::size_t at = 0; at + 4 <= extraLength;) {
        const unsigned char* field = p + 12 + at;
        const std::size_t length = field[2] | static_cast<std::size_t>(field[3]) << 8;
        if (field[0] == 'B' && field[1] == 'C' && length == 2) {
            if (at + 6 > extraLength) {
                return BlockFound::other;
            }
            size = (field[4] | static_cast<std::size_t>(field[5]) << 8) + 1;
            break;
        }
        at += 4 + length;
    }
    if (size < 12 + extraLength + 8) {
        return BlockFound::other; // no size, or one too small for its own header and trailer
    }
    data = 12 + extraLength;
    return BlockFound::whole;
}

BlockFound blockAt(const unsigned char* p, std::size_t available, Block& block)
{
    std::size_t size = 0;
    std::size_t data = 0;
    if (const BlockFound header = headerAt(p, available, size, data); header != BlockFound::whole) {
        return header;
    }
    if (available < size) {
        return BlockFound::more;
    }
    const unsigned char* trailer = p + size - 4;
    const std::uint32_t text = trailer[0] | static_cast<std::uint32_t>(trailer[1]) << 8 |
                               static_cast<std::uint32_t>(trailer[2]) << 16 |
                               static_cast<std::uint32_t>(trailer[3]) << 24;
    if (text > largestBlockText) {
        return BlockFound::other;
    }
    block.size = static_cast<std::uint32_t>(size);
    block.data = static_cast<std::uint32_t>(data);
    block.text = text;
    return BlockFound::whole;
}

// Inflates one block's deflate data (`size` bytes up to the block's end) into
// exactly `text` bytes, checked against the trailer's CRC32 and ISIZE.
bool inflateBlock(const unsigned char* data, std::size_t size, char* into, std::uint32_t text, inflate_state& state)
{
    isal_inflate_init(&state);
    state.crc_flag = ISAL_GZIP_NO_HDR_VER;
    state.next_in = const_cast<unsigned char*>(data);
    state.avail_in = static_cast<std::uint32_t>(size);
    state.next_out = reinterpret_cast<std::uint8_t*>(into);
    state.avail_out = text;
    const int status = isal_inflate_stateless(&state);
    return status == ISAL_DECOMP_OK && state.avail_in == 0 && state.total_out == text;
}

// Whole blocks read from the file, and their text once a thread inflated them.
struct Batch {
    std::uint64_t offset = 0; // of its first block, from the start of the data
    std::vector<unsigned char> compressed;
    std::size_t used = 0;     // the bytes of its whole blocks
    std::vector<Block> blocks;
    bool last = false;        // the one-thread reader goes on after its clean blocks
    // Set by the thread that inflates it.
    std::vector<char> text;
    std::size_t clean = 0;    // blocks inflated as their trailers say, from the first
    std::size_t cleanText = 0;
    bool done = false;
};

// The size of the regular file open on `fd`, or 0.
std::uint64_t fileSize(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// The one-thread reader after BGZF blocks read otherwise, with what it says
// taken as the source's own; a file cut short meanwhile is "the file shrank".
class ReaderAfterBlocks final : public ByteSource {
public:
    ReaderAfterBlocks(int fd, std::unique_ptr<ByteSource> serial, std::uint64_t sizeAtStart)
        : fd_(fd), serial_(std::move(serial)), sizeAtStart_(sizeAtStart)
    {
    }

    std::ptrdiff_t read(char* into, std::size_t size) override
    {
        if (failed()) {
            return -1;
        }
        const std::ptrdiff_t got = serial_->read(into, size);
        if ((got == 0 || serial_->failed()) && fileSize(fd_) < sizeAtStart_) {
            // The blocks and the reader after them met the end of a file cut short meanwhile.
            failWith(shrankWhileReadReason);
            return -1;
        }
        adoptFailureAndNote(*serial_);
        return got;
    }

    std::uint64_t bytesConsumed() const override { return serial_->bytesConsumed(); }

private:
    int fd_;
    std::unique_ptr<ByteSource> serial_;
    std::uint64_t sizeAtStart_;
};

class ParallelBgzfSource final : public ByteSource {
public:
    ParallelBgzfSource(int fd, std::uint64_t begin, unsigned threads, const BgzfSplit& split)
        : fd_(fd), begin_(begin), split_(split), waiting_(std::max(threads, 1u) * std::max(split.batchesPerThread, 1u)),
          sizeAtStart_(fileSize(fd))
    {
        // The stop signals stay with the reading thread, which looks at them;
        // these threads only inflate.
        const StopSignalsHeldBack held;
        pool_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            pool_.emplace_back([this] { work(); });
        }
    }

    ~ParallelBgzfSource() override { stopThreads(); }

    std::ptrdiff_t read(char* into, std::size_t size) override
    {
        if (serial_) {
            return readSerial(into, size);
        }
        if (failed()) {
            return -1;
        }
        for (;;) {
            if (current_ == nullptr) {
                util::MutexLock lock(mutex_);
                while (queue_.empty() || !queue_.front()->done) {
                    ready_.wait(lock);
                }
                current_ = queue_.front().get();
                delivered_ = 0;
            }
            if (delivered_ < current_->cleanText) {
                const std::size_t n = std::min(size, current_->cleanText - delivered_);
                std::memcpy(into, current_->text.data() + delivered_, n);
                delivered_ += n;
                return static_cast<std::ptrdiff_t>(n);
            }
            // The batch is read: its blocks are consumed, and the last of them tells
            // whether the end-of-file block came last.
            const Batch& batch = *current_;
            if (batch.clean > 0) {
                lastWasEndBlock_ = batch.blocks[batch.clean - 1].text == 0;
            }
            consumed_ = batch.offset + (batch.clean < batch.blocks.size() ? batch.blocks[batch.clean].start : batch.used);
            if (batch.last || batch.clean < batch.blocks.size()) {
                takeOverSerially();
                return readSerial(into, size);
            }
            {
                util::MutexLock lock(mutex_);
                spare_.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
            current_ = nullptr;
            workAvailable_.notify_one();
        }
    }

    std::uint64_t bytesConsumed() const override
    {
        return serial_ ? consumed_ + serial_->bytesConsumed() : consumed_;
    }

private:
    // --- the threads ---

    void work()
    {
        inflate_state state;
        util::MutexLock lock(mutex_);
        for (;;) {
            while (!stopping_ && !planEnded_ && (planning_ || queue_.size() >= waiting_)) {
                workAvailable_.wait(lock);
            }
            if (stopping_ || planEnded_) {
                return;
            }
            // One thread at a time reads the next blocks, so that they come in order.
            planning_ = true;
            std::unique_ptr<Batch> batch;
            if (!spare_.empty()) {
                batch = std::move(spare_.back());
                spare_.pop_back();
            } else {
                batch = std::make_unique<Batch>();
            }
            batch->offset = next_;
            lock.unlock();
            plan(*batch);
            lock.lock();
            planning_ = false;
            next_ = batch->offset + batch->used;
            planEnded_ = batch->last;
            Batch& mine = *batch;
            queue_.push_back(std::move(batch));
            lock.unlock();
            workAvailable_.notify_one(); // another thread may read the next blocks now
            inflate(mine, state);
            lock.lock();
            mine.done = true;
            ready_.notify_all();
        }
    }

    // Reads the whole blocks at the batch's offset; the batch is the last when
    // the bytes there end, fail to read or are no BGZF block.
    void plan(Batch& batch) const
    {
        batch.blocks.clear();
        batch.used = 0;
        batch.last = false;
        batch.done = false;
        batch.compressed.resize(split_.chunkBytes);
        // Short at the end, or at an error that the one-thread reader meets again and reports.
        const std::size_t got =
            readUpToAt(fd_, batch.compressed.data(), batch.compressed.size(), begin_ + batch.offset);
        const bool whole = got == batch.compressed.size();
        std::size_t text = 0;
        for (;;) {
            Block block;
            block.start = static_cast<std::uint32_t>(batch.used);
            const BlockFound found = blockAt(batch.compressed.data() + batch.used, got - batch.used, block);
            if (found == BlockFound::whole) {
                if (!batch.blocks.empty() && text + block.text > split_.batchText) {
                    return;
                }
                block.data += block.start;
                batch.blocks.push_back(block);
                batch.used += block.size;
                text += block.text;
                continue;
            }
            if (found == BlockFound::more && whole && !batch.blocks.empty()) {
                return; // the next batch starts with this block
            }
            batch.last = true;
            return;
        }
    }

    // Inflates each block on its own into the batch's text, up to the first
    // that does not inflate to exactly what its trailer says.
    static void inflate(Batch& batch, inflate_state& state)
    {
        std::size_t text = 0;
        for (const Block& block : batch.blocks) {
            text += block.text;
        }
        if (batch.text.size() < text) {
            batch.text.resize(text);
        }
        batch.clean = 0;
        batch.cleanText = 0;
        for (const Block& block : batch.blocks) {
            if (!inflateBlock(batch.compressed.data() + block.data, block.size - (block.data - block.start),
                              batch.text.data() + batch.cleanText, block.text, state)) {
                return;
            }
            batch.cleanText += block.text;
            ++batch.clean;
        }
    }

    void stopThreads()
    {
        {
            util::MutexLock lock(mutex_);
            stopping_ = true;
        }
        workAvailable_.notify_all();
        for (std::thread& thread : pool_) {
            thread.join();
        }
        pool_.clear();
    }

    // --- the reading thread ---

    // The one-thread reader goes on from the first byte not yet consumed, as it
    // would have right after the last block read.
    void takeOverSerially()
    {
        stopThreads();
        if (::lseek(fd_, static_cast<off_t>(begin_ + consumed_), SEEK_SET) < 0) {
            failWith(errno);
            return;
        }
        serial_ = gzipSourceAfterBgzfBlock(fd_, lastWasEndBlock_);
    }

    std::ptrdiff_t readSerial(char* into, std::size_t size)
    {
        if (!serial_) {
            return -1; // the seek failed
        }
        const std::ptrdiff_t got = serial_->read(into, size);
        if ((got == 0 || serial_->failed()) && !failed() && fileSize(fd_) < sizeAtStart_) {
            // The batches and the reader after them met the end of a file cut short meanwhile.
            failWith(shrankWhileReadReason);
            return -1;
        }
        adoptFailureAndNote(*serial_);
        return got;
    }

    const int fd_;
    const std::uint64_t begin_;
    const BgzfSplit split_;
    const std::size_t waiting_; // batches read ahead at most
    const std::uint64_t sizeAtStart_;

    util::Mutex mutex_;
    util::Condition workAvailable_;
    util::Condition ready_;
    std::deque<std::unique_ptr<Batch>> queue_ HELIX_GUARDED_BY(mutex_); // in order; the first is read next
    std::vector<std::unique_ptr<Batch>> spare_ HELIX_GUARDED_BY(mutex_);
    std::uint64_t next_ HELIX_GUARDED_BY(mutex_) = 0; // where the next batch starts
    bool planning_ HELIX_GUARDED_BY(mutex_) = false;
    bool planEnded_ HELIX_GUARDED_BY(mutex_) = false;
    bool stopping_ HELIX_GUARDED_BY(mutex_) = false;
    std::vector<std::thread> pool_;

    // The reading thread's own.
    Batch* current_ = nullptr;
    std::size_t delivered_ = 0;
    std::uint64_t consumed_ = 0; // compressed bytes whose text was read
    bool lastWasEndBlock_ = false;
    std::unique_ptr<ByteSource> serial_;
};

} // namespace

BgzfBlockChain::BgzfBlockChain(int fd, std::uint64_t begin, std::uint64_t size)
    : fd_(fd), begin_(begin), size_(size), next_(begin)
{
}

std::shared_ptr<BgzfBlockChain> BgzfBlockChain::open(int fd, std::uint64_t begin)
{
    const std::uint64_t size = fileSize(fd);
    if (size <= begin) {
        return nullptr;
    }
    auto chain = std::make_shared<BgzfBlockChain>(fd, begin, size);
    return chain->block(0) ? chain : nullptr;
}

template <typename Enough>
void BgzfBlockChain::walk(const Enough& enough)
{
    // Headers are read a few at a time without the mutex, so that the blocks
    // known are there for the others meanwhile.
    constexpr std::size_t headersAtOnce = 64;
    util::MutexLock lock(mutex_);
    while (!ended_ && !enough(blocks_)) {
        if (walking_) {
            walked_.wait(lock);
            continue;
        }
        walking_ = true;
        std::uint64_t at = next_;
        lock.unlock();
        std::vector<BgzfBlockPlace> found;
        bool ended = false;
        std::vector<unsigned char> header(64);
        while (found.size() < headersAtOnce) {
            std::size_t got = readUpToAt(fd_, header.data(), std::min<std::uint64_t>(64, size_ - std::min(at, size_)), at);
            std::size_t size = 0;
            std::size_t data = 0;
            BlockFound kind = headerAt(header.data(), got, size, data);
            if (kind == BlockFound::more && got == 64) {
                // A long extra field: read all of it.
                const std::size_t extra = header[10] | static_cast<std::size_t>(header[11]) << 8;
                header.resize(std::max<std::size_t>(header.size(), 12 + extra));
                got = readUpToAt(fd_, header.data(), std::min<std::uint64_t>(12 + extra, size_ - at), at);
                kind = headerAt(header.data(), got, size, data);
            }
            if (kind != BlockFound::whole || at + size > size_) {
                ended = true;
                break;
            }
            found.push_back({at, static_cast<std::uint32_t>(size)});
            at += size;
        }
        lock.lock();
        blocks_.insert(blocks_.end(), found.begin(), found.end());
        next_ = at;
        ended_ = ended;
        walking_ = false;
        walked_.notify_all();
    }
}

std::optional<BgzfBlockPlace> BgzfBlockChain::block(std::size_t index)
{
    walk([index](const std::vector<BgzfBlockPlace>& blocks) { return index < blocks.size(); });
    util::MutexLock lock(mutex_);
    return index < blocks_.size() ? std::optional(blocks_[index]) : std::nullopt;
}

std::size_t BgzfBlockChain::firstFrom(std::uint64_t offset)
{
    walk([offset](const std::vector<BgzfBlockPlace>& blocks) { return !blocks.empty() && blocks.back().offset >= offset; });
    util::MutexLock lock(mutex_);
    const auto first = std::lower_bound(blocks_.begin(), blocks_.end(), offset,
                                        [](const BgzfBlockPlace& b, std::uint64_t o) { return b.offset < o; });
    return static_cast<std::size_t>(first - blocks_.begin());
}

std::uint64_t BgzfBlockChain::end()
{
    util::MutexLock lock(mutex_);
    return next_;
}

struct BgzfBlockInflater::State {
    inflate_state inflater;
};

BgzfBlockInflater::BgzfBlockInflater() : state_(std::make_unique<State>()) {}

BgzfBlockInflater::~BgzfBlockInflater() = default;

std::optional<std::uint32_t> BgzfBlockInflater::inflate(const unsigned char* block, std::size_t size, char* into,
                                                        std::size_t room)
{
    Block found;
    if (blockAt(block, size, found) != BlockFound::whole || found.size != size || found.text > room) {
        return std::nullopt;
    }
    if (!inflateBlock(block + found.data, size - found.data, into, found.text, state_->inflater)) {
        return std::nullopt;
    }
    return found.text;
}

std::unique_ptr<ByteSource> bgzfReaderFrom(int fd, std::uint64_t offset, bool lastWasEndBlock,
                                           std::uint64_t sizeAtStart)
{
    return std::make_unique<ReaderAfterBlocks>(fd, gzipSourceAfterBgzfBlockAt(fd, offset, lastWasEndBlock),
                                               sizeAtStart);
}

std::unique_ptr<ByteSource> openParallelBgzf(int fd, std::uint64_t begin, unsigned threads, const BgzfSplit& split)
{
    struct stat st {};
    if (threads < 2 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) < begin + std::max<std::uint64_t>(split.smallestFile, 1)) {
        return nullptr;
    }
    std::vector<unsigned char> header(largestBlockText + 1);
    const std::size_t got = readUpToAt(fd, header.data(), header.size(), begin);
    Block first;
    if (blockAt(header.data(), got, first) != BlockFound::whole) {
        return nullptr;
    }
    BgzfSplit sound = split;
    sound.chunkBytes = std::max<std::size_t>(sound.chunkBytes, largestBlockText);
    return std::make_unique<ParallelBgzfSource>(fd, begin, threads, sound);
}

} // namespace io
