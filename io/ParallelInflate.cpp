#include "io/ParallelInflate.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include <isa-l/crc.h>

#include "io/StopSignal.h"
#include "util/SimdPaths.h"
#include "util/ThreadSafety.h"

#if defined(HELIX_SIMD_SSE2)
#include <emmintrin.h>
#endif

namespace io {

namespace {

using inflate::BitReader;
using inflate::DecodeEnd;
using inflate::DecodeLimits;
using inflate::SymbolBuffer;
using inflate::windowSize;

// CRC-32 arithmetic (the reflected polynomial of gzip), to join the CRCs of
// parts computed on their own threads: crc(A B) = crc(A) * x^(8 |B|) + crc(B)
// modulo the polynomial. In the reflected form bit 31 stands for x^0.
constexpr std::uint32_t crcPolynomial = 0xEDB88320u;

std::uint32_t multiplyModulo(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t product = 0;
    for (std::uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
        if ((a & bit) != 0) {
            product ^= b;
        }
        b = (b & 1u) != 0 ? (b >> 1) ^ crcPolynomial : b >> 1; // b * x
    }
    return product;
}

// x^(8 n) modulo the polynomial.
std::uint32_t powerOfEightBits(std::uint64_t n)
{
    std::uint32_t result = 1u << 31;  // x^0
    std::uint32_t square = 1u << 23;  // x^8
    for (; n != 0; n >>= 1) {
        if ((n & 1u) != 0) {
            result = multiplyModulo(result, square);
        }
        square = multiplyModulo(square, square);
    }
    return result;
}

// The CRC of A then B, from the CRC of A and the CRC and size of B.
std::uint32_t joinCrcs(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize)
{
    return multiplyModulo(first, powerOfEightBits(secondSize)) ^ second;
}

bool decodedWell(DecodeEnd end) { return end == DecodeEnd::stopped || end == DecodeEnd::finished; }

// The text just before a part: windowSize bytes, of which the last `known`
// are known (fewer only near the start of the member).
struct Window {
    std::array<std::uint8_t, windowSize> bytes; // only the last `known` are read
    std::size_t known = 0;

    // The window after `n` more bytes.
    void append(const std::uint8_t* p, std::size_t n)
    {
        if (n >= windowSize) {
            std::memcpy(bytes.data(), p + n - windowSize, windowSize);
        } else {
            std::memmove(bytes.data(), bytes.data() + n, windowSize - n);
            std::memcpy(bytes.data() + windowSize - n, p, n);
        }
        known = std::min(windowSize, known + n);
    }
};

// The bytes of `symbols` with their markers read from `window`, written to
// `into` (which may be the symbols' own memory, as long as it starts at or
// before them); false when a marker stands for a byte before the member's start.
bool resolve(const std::uint16_t* symbols, std::size_t n, const Window& window, std::uint8_t* into)
{
    std::array<std::uint8_t, inflate::windowMarker + windowSize> meaning{};
    for (unsigned i = 0; i < inflate::windowMarker; ++i) {
        meaning[i] = static_cast<std::uint8_t>(i);
    }
    std::memcpy(meaning.data() + inflate::windowMarker, window.bytes.data(), windowSize);
    if (window.known < windowSize) {
        const std::uint16_t lowest = static_cast<std::uint16_t>(inflate::windowMarker + windowSize - window.known);
        for (std::size_t i = 0; i < n; ++i) {
            if (symbols[i] >= inflate::windowMarker && symbols[i] < lowest) {
                return false;
            }
        }
    }
    std::size_t i = 0;
#if defined(HELIX_SIMD_SSE2)
    // Sixteen symbols at a time while they hold no marker.
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF00));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(symbols + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(symbols + i + 8));
        const __m128i bytes = _mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(a, b), high), zero);
        if (_mm_movemask_epi8(bytes) != 0xFFFF) {
            for (std::size_t j = i; j < i + 16; ++j) {
                into[j] = meaning[symbols[j]];
            }
            continue;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(into + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < n; ++i) {
        into[i] = meaning[symbols[i]];
    }
    return true;
}

enum class PartState { queued, decoding, decoded, toResolve, resolving, ready };

// A stretch of the member that one thread decodes, from the first block that
// starts in [from, to) (the member's first block for the first part) to the
// first dynamic block that starts at or after `to`.
struct Part {
    std::size_t index = 0;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    bool final = false; // the last part: decoded to the end of the member
    PartState state = PartState::queued; // under the source's mutex

    // Written by the thread that decodes it.
    bool decodedOk = false;
    bool last = false; // the member's last block is in it
    std::uint64_t startBit = 0;
    std::uint64_t endBit = 0;
    SymbolBuffer<std::uint8_t> bytes;    // the first part, and one decoded again
    SymbolBuffer<std::uint16_t> symbols; // a part decoded with the text before it unknown
    BitReader::Buffer input;             // the compressed bytes' memory, kept for the next part
    bool marked = false;                 // the output is in `symbols`

    // Set in order by the reading thread.
    Window before;          // for resolving the markers
    bool failed = false;    // in doubt: the serial path reads on from here
    bool beyond = false;    // after the member's end
    const std::uint8_t* output = nullptr;
    std::size_t outputSize = 0;
    std::uint32_t crc = 0; // of the output, once crcKnown
    bool crcKnown = false;
};

class ParallelInflateSource final : public ByteSource {
public:
    ParallelInflateSource(inflate::Fetch fetch, std::uint64_t deflateStart, std::uint64_t size,
                          const ParallelInflateOptions& options, std::function<std::unique_ptr<ByteSource>()> serial,
                          ParallelInflateReport* report, AfterMemberSource afterMember)
        : fetch_(std::move(fetch)), deflateStart_(deflateStart), size_(size), options_(options),
          serialFactory_(std::move(serial)), afterMemberFactory_(std::move(afterMember)),
          report_(report != nullptr ? report : &ownReport_)
    {
        options_.threads = std::max(1u, options_.threads);
        options_.partSize = std::max<std::uint64_t>(options_.partSize, 64);
        const std::uint64_t data = size_ > deflateStart_ ? size_ - deflateStart_ : 0;
        partCount_ = static_cast<std::size_t>(std::max<std::uint64_t>(1, data / options_.partSize));
        prevEnd_ = deflateStart_ * 8;
        takeFirstMemory();
        // The stop signals stay with the reading thread, which looks at them;
        // these threads only inflate.
        const StopSignalsHeldBack held;
        for (unsigned i = 0; i < options_.threads; ++i) {
            workers_.emplace_back([this] { work(); });
        }
    }

    ~ParallelInflateSource() override { stopWorkers(); }

    std::ptrdiff_t read(char* into, std::size_t size) override
    {
        if (failed()) {
            return -1;
        }
        while (!serial_ && at_ == end_) {
            if (handOverAt_ != 0) {
                handOver();
                continue;
            }
            if (finished_) {
                return 0;
            }
            nextOutput();
        }
        if (serial_) {
            return readSerially(into, size);
        }
        const std::size_t n = std::min(size, static_cast<std::size_t>(end_ - at_));
        std::memcpy(into, at_, n);
        at_ += n;
        return static_cast<std::ptrdiff_t>(n);
    }

    std::uint64_t bytesConsumed() const override
    {
        return serial_ ? serialBase_ + serial_->bytesConsumed() : std::min(size_, consumed_);
    }

private:
    std::uint64_t partFrom(std::size_t index) const
    {
        return index == 0 ? deflateStart_ : deflateStart_ + index * options_.partSize;
    }
    std::uint64_t partTo(std::size_t index) const { return index + 1 >= partCount_ ? size_ : partFrom(index + 1); }
    std::size_t outputLimit() const { return options_.partOutputLimit; }
    std::size_t expectedOutput(const Part& part) const
    {
        return static_cast<std::size_t>(std::min<std::uint64_t>(outputLimit(), (part.to - part.from) * 4));
    }

    // The memory of the parts first in flight, taken before the threads
    // start: while one thread maps memory, every other's page faults wait,
    // and the first parts took four times as long as the later ones.
    void takeFirstMemory() HELIX_EXCLUDES(mutex_)
    {
        util::MutexLock lock(mutex_);
        const std::size_t parts = std::min<std::size_t>(partCount_, options_.threads + 2);
        const std::size_t expected =
            static_cast<std::size_t>(std::min<std::uint64_t>(outputLimit(), options_.partSize * 4));
        const std::size_t input = static_cast<std::size_t>(options_.partSize) + (64u << 10);
        for (std::size_t i = 1; i < parts; ++i) {
            SymbolBuffer<std::uint16_t> symbols;
            symbols.reserve(windowSize + expected, SIZE_MAX);
            spare_.push_back(std::move(symbols));
        }
        for (std::size_t i = 0; i < std::min<std::size_t>(parts, options_.threads); ++i) {
            spareInput_.push_back({std::unique_ptr<unsigned char[]>(new unsigned char[input + 8]), input});
        }
        SymbolBuffer<std::uint8_t> first;
        first.reserve(expected, SIZE_MAX);
        spareBytes_.push_back(std::move(first));
    }

    // --- the workers ---

    void work()
    {
        util::MutexLock lock(mutex_);
        for (;;) {
            while (!stopping_ && jobs_.empty() && resolves_.empty()) {
                wake_.wait(lock);
            }
            if (stopping_) {
                return;
            }
            const bool resolving = !resolves_.empty();
            Part* part = resolving ? resolves_.front() : jobs_.front();
            (resolving ? resolves_ : jobs_).pop_front();
            if (!jobs_.empty() || !resolves_.empty()) {
                wake_.notify_one(); // the next job for the next worker
            }
            runJob(*part, resolving);
        }
    }

    // Decodes or resolves `part`, taken off its queue; the mutex is let go meanwhile.
    void runJob(Part& part, bool resolving) HELIX_REQUIRES(mutex_)
    {
        if (resolving) {
            part.state = PartState::resolving;
            mutex_.unlock();
            resolvePart(part);
            mutex_.lock();
            part.state = PartState::ready;
            changed_.notify_all();
            return;
        }
        // Memory of parts handed out, its pages already mapped (the first
        // part decodes bytes only).
        if (!spare_.empty() && part.index > 0) {
            part.symbols = std::move(spare_.back());
            spare_.pop_back();
        }
        if (!spareInput_.empty()) {
            part.input = std::move(spareInput_.back());
            spareInput_.pop_back();
        }
        if (!spareBytes_.empty()) {
            part.bytes = std::move(spareBytes_.back());
            spareBytes_.pop_back();
        }
        part.state = PartState::decoding;
        mutex_.unlock();
        decodePart(part);
        mutex_.lock();
        if (part.input.bytes && spareInput_.size() < options_.threads) {
            spareInput_.push_back(std::move(part.input)); // no longer needed
        }
        part.state = PartState::decoded;
        chainDecoded();
    }

    // Links every decoded part in order to the one before, on the worker
    // that finds the next one to link decoded (one at a time), so that the
    // reading thread only hands the bytes out.
    void chainDecoded() HELIX_REQUIRES(mutex_)
    {
        if (chaining_) {
            return; // the thread that links now looks at this part next
        }
        chaining_ = true;
        while (!stopping_ && !parts_.empty() && chained_ - parts_.front()->index < parts_.size()) {
            Part& part = *parts_[chained_ - parts_.front()->index];
            if (part.state != PartState::decoded) {
                break;
            }
            mutex_.unlock();
            chain(part);
            const bool ended = memberEnded_;
            mutex_.lock();
            ++chained_;
            memberLinked_ = ended;
            if (!part.marked || part.failed || part.beyond) {
                part.state = PartState::ready;
                changed_.notify_all();
            } else {
                part.state = PartState::toResolve;
                resolves_.push_back(&part);
                wake_.notify_one();
            }
        }
        chaining_ = false;
    }

    void decodePart(Part& part)
    {
        BitReader in(fetch_, part.from, size_, static_cast<std::size_t>(part.to - part.from) + (64u << 10),
                     std::move(part.input));
        struct GiveBack {
            Part& part;
            BitReader& in;
            ~GiveBack() { part.input = in.release(); }
        } giveBack{part, in};
        DecodeLimits limits;
        limits.stopAt = part.final ? UINT64_MAX : part.to * 8;
        limits.cancel = &cancel_;
        if (part.index == 0) {
            in.seek(part.from * 8);
            part.startBit = part.from * 8;
            part.bytes.startWith(nullptr, 0);
            part.bytes.reserve(expectedOutput(part), outputLimit());
            limits.maximumOutput = outputLimit();
            const DecodeEnd end = inflate::decodeBlocks(in, part.bytes, limits);
            part.decodedOk = decodedWell(end);
            part.last = end == DecodeEnd::finished;
            part.endBit = in.position();
            part.crc = crc32_gzip_refl(0, part.bytes.decoded(), part.bytes.decodedSize());
            part.crcKnown = true;
            return;
        }
        part.marked = true;
        limits.maximumOutput = windowSize + outputLimit();
        const std::optional<std::uint64_t> start = inflate::findBlockStart(
            in, part.from * 8, part.to * 8, part.symbols, limits.maximumOutput, expectedOutput(part));
        if (!start) {
            return;
        }
        part.startBit = *start;
        const DecodeEnd end = inflate::decodeBlocks(in, part.symbols, limits);
        part.decodedOk = decodedWell(end);
        part.last = end == DecodeEnd::finished;
        part.endBit = in.position();
    }

    static void resolvePart(Part& part)
    {
        auto* bytes = reinterpret_cast<std::uint8_t*>(part.symbols.data());
        if (!resolve(part.symbols.decoded(), part.symbols.decodedSize(), part.before, bytes)) {
            part.failed = true;
            return;
        }
        part.output = bytes;
        part.outputSize = part.symbols.decodedSize();
        part.crc = crc32_gzip_refl(0, part.output, part.outputSize);
        part.crcKnown = true;
    }

    void stopWorkers()
    {
        cancel_.store(true, std::memory_order_relaxed);
        {
            util::MutexLock lock(mutex_);
            stopping_ = true;
            wake_.notify_all();
        }
        for (std::thread& worker : workers_) {
            worker.join();
        }
        workers_.clear();
    }

    // --- the reading thread ---

    // Starts parts until threads + 2 are on their way, a few at a time: the
    // reading thread wakes one worker, and each worker woken wakes the next
    // while jobs are left (a wake is costly, and the reading thread is the
    // one that must not wait).
    void schedule() HELIX_REQUIRES(mutex_)
    {
        const std::size_t most = options_.threads + 2;
        const std::size_t batch = std::max<std::size_t>(1, options_.threads / 4);
        if (parts_.size() + batch > most && !parts_.empty()) {
            return;
        }
        bool added = false;
        while (nextPart_ < partCount_ && parts_.size() < most && !memberLinked_) {
            auto part = std::make_unique<Part>();
            part->index = nextPart_;
            part->from = partFrom(nextPart_);
            part->to = partTo(nextPart_);
            part->final = nextPart_ + 1 == partCount_;
            jobs_.push_back(part.get());
            parts_.push_back(std::move(part));
            ++nextPart_;
            added = true;
        }
        if (added) {
            wake_.notify_one();
        }
    }

    // Makes the next part's bytes the ones to hand out, or switches to the
    // serial path (serial_), or ends (finished_).
    void nextOutput()
    {
        util::MutexLock lock(mutex_);
        if (!parts_.empty() && parts_.front()->index < handed_) {
            Part& done = *parts_.front();
            if (done.symbols.capacity() > 0 && spare_.size() < options_.threads + 2) {
                spare_.push_back(std::move(done.symbols));
            }
            if (done.input.bytes && spareInput_.size() < options_.threads + 2) {
                spareInput_.push_back(std::move(done.input));
            }
            if (done.bytes.capacity() > 0 && spareBytes_.size() < options_.threads + 2) {
                spareBytes_.push_back(std::move(done.bytes));
            }
            parts_.pop_front(); // handed out
        }
        schedule();
        if (parts_.empty()) {
            lock.unlock();
            switchToSerial(); // the data ended before the member did
            return;
        }
        Part& front = *parts_.front();
        while (front.state != PartState::ready) {
            // The part the reading thread waits for, when no worker has taken
            // it yet (all are busy further on, or not given a core), is
            // decoded or resolved right here.
            if (front.state == PartState::queued && !jobs_.empty() && jobs_.front() == &front) {
                jobs_.pop_front();
                runJob(front, false);
            } else if (front.state == PartState::toResolve && !resolves_.empty() && resolves_.front() == &front) {
                resolves_.pop_front();
                runJob(front, true);
            } else {
                changed_.wait(lock);
            }
        }
        lock.unlock();
        ++handed_;
        if (front.failed || front.beyond || (front.final && !front.last)) {
            switchToSerial(); // in doubt, or the member has no last block
            return;
        }
        const std::uint32_t crc = front.crcKnown ? joinCrcs(crc_, front.crc, front.outputSize)
                                                 : crc32_gzip_refl(crc_, front.output, front.outputSize);
        const std::uint64_t total = total_ + front.outputSize;
        MemberEnd ending = MemberEnd::wrong;
        if (front.last) {
            ending = memberEnd(front.endBit, crc, total);
            if (ending == MemberEnd::wrong || (ending == MemberEnd::more && !afterMemberFactory_)) {
                switchToSerial();
                return;
            }
        }
        crc_ = crc;
        total_ = total;
        consumed_ = front.endBit / 8;
        at_ = front.output;
        end_ = front.output + front.outputSize;
        ++report_->parts;
        if (front.last) {
            const std::uint64_t trailerEnd = (front.endBit + 7) / 8 + 8;
            consumed_ = ending == MemberEnd::onlyZeros ? size_ : trailerEnd;
            finished_ = ending == MemberEnd::onlyZeros;
            handOverAt_ = ending == MemberEnd::more ? trailerEnd : 0;
            stopWorkers();
        }
    }

    // After the member, once its bytes are handed out: what follows it is
    // read by the one-thread reader from the member's end, as it goes on
    // after a member (another member, or data that does not belong).
    void handOver()
    {
        const std::uint64_t at = handOverAt_;
        handOverAt_ = 0;
        std::unique_ptr<ByteSource> after = afterMemberFactory_(at);
        if (!after) {
            switchToSerial();
            return;
        }
        dropParts();
        serial_ = std::move(after);
        serialBase_ = at;
        report_->afterMember = true;
    }

    // Links `part` to the one before: taken as it is when it starts where
    // the one before ended, else decoded again from there with the text
    // before known. Sets what the next part is linked to. One thread at a
    // time (chaining_), in order.
    void chain(Part& part)
    {
        if (memberEnded_ || chainBroken_) {
            part.beyond = memberEnded_;
            part.failed = chainBroken_;
            return;
        }
        if (part.decodedOk && part.startBit == prevEnd_) {
            if (!part.marked) {
                part.output = part.bytes.decoded();
                part.outputSize = part.bytes.decodedSize();
                window_.append(part.output, part.outputSize);
            } else {
                part.before = window_;
                const std::size_t n = part.symbols.decodedSize();
                const std::size_t tail = std::min(n, windowSize);
                std::array<std::uint8_t, windowSize> bytes{};
                if (!resolve(part.symbols.decoded() + n - tail, tail, window_, bytes.data())) {
                    part.failed = true;
                    chainBroken_ = true;
                    return;
                }
                window_.append(bytes.data(), tail);
                window_.known = std::min(windowSize, part.before.known + n);
            }
            prevEnd_ = part.endBit;
            memberEnded_ = part.last;
            return;
        }
        // Decoded again from where the part before ended, the text before known.
        ++report_->partsRedone;
        part.marked = false;
        part.crcKnown = false;
        part.symbols = SymbolBuffer<std::uint16_t>();
        BitReader in(fetch_, prevEnd_ / 8, size_, static_cast<std::size_t>(part.to - part.from) + (64u << 10));
        in.seek(prevEnd_);
        part.bytes.startWith(window_.bytes.data() + windowSize - window_.known, window_.known);
        DecodeLimits limits;
        limits.stopAt = part.final ? UINT64_MAX : part.to * 8;
        limits.maximumOutput = window_.known + outputLimit();
        limits.cancel = &cancel_;
        const DecodeEnd end = inflate::decodeBlocks(in, part.bytes, limits);
        if (!decodedWell(end)) {
            part.failed = true;
            chainBroken_ = true;
            return;
        }
        part.output = part.bytes.decoded();
        part.outputSize = part.bytes.decodedSize();
        part.endBit = in.position();
        part.last = end == DecodeEnd::finished;
        window_.append(part.output, part.outputSize);
        prevEnd_ = part.endBit;
        memberEnded_ = part.last;
    }

    enum class MemberEnd {
        wrong,     // no trailer, or one that does not match
        onlyZeros, // the trailer matches, and nothing but zero bytes follow to the end
        more,      // the trailer matches, and other bytes follow it
    };

    // After the member's last block: its CRC32 and ISIZE as decoded, and
    // what follows them.
    MemberEnd memberEnd(std::uint64_t endBit, std::uint32_t crc, std::uint64_t total)
    {
        const std::uint64_t trailer = (endBit + 7) / 8;
        std::array<unsigned char, 8> stored{};
        if (!fetchAll(trailer, stored.data(), stored.size())) {
            return MemberEnd::wrong;
        }
        std::uint32_t storedCrc = 0;
        std::uint32_t storedSize = 0;
        for (int i = 3; i >= 0; --i) {
            storedCrc = storedCrc << 8 | stored[static_cast<std::size_t>(i)];
            storedSize = storedSize << 8 | stored[static_cast<std::size_t>(i) + 4];
        }
        if (storedCrc != crc || storedSize != static_cast<std::uint32_t>(total)) {
            return MemberEnd::wrong;
        }
        return onlyZerosFrom(trailer + 8) ? MemberEnd::onlyZeros : MemberEnd::more;
    }

    bool fetchAll(std::uint64_t offset, unsigned char* into, std::size_t n)
    {
        while (n > 0) {
            const std::ptrdiff_t got = fetch_(offset, into, n);
            if (got <= 0) {
                return false;
            }
            offset += static_cast<std::uint64_t>(got);
            into += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }

    bool onlyZerosFrom(std::uint64_t offset)
    {
        std::array<unsigned char, 64 * 1024> chunk{};
        while (offset < size_) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size_ - offset));
            if (!fetchAll(offset, chunk.data(), n) ||
                std::any_of(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n),
                            [](unsigned char c) { return c != 0; })) {
                return false;
            }
            offset += n;
        }
        return true;
    }

    // From here on the serial source reads, past what was handed out already.
    void switchToSerial()
    {
        dropParts();
        report_->serial = true;
        serial_ = serialFactory_();
        serialBase_ = 0;
        skip_ = total_;
    }

    void dropParts()
    {
        stopWorkers();
        {
            util::MutexLock lock(mutex_);
            parts_.clear();
            jobs_.clear();
            resolves_.clear();
            spare_.clear();
            spareInput_.clear();
            spareBytes_.clear();
        }
        at_ = end_ = nullptr;
    }

    std::ptrdiff_t readSerially(char* into, std::size_t size)
    {
        std::vector<char> scratch;
        while (skip_ > 0) {
            scratch.resize(std::min<std::uint64_t>(skip_, 1u << 20));
            const std::ptrdiff_t got = serial_->read(scratch.data(), scratch.size());
            if (got <= 0) {
                return takeEnd(got);
            }
            skip_ -= static_cast<std::uint64_t>(got);
        }
        const std::ptrdiff_t got = serial_->read(into, size);
        if (got <= 0) {
            return takeEnd(got);
        }
        return got;
    }

    // The serial source's end or failure as this source's.
    std::ptrdiff_t takeEnd(std::ptrdiff_t got)
    {
        if (!serial_->damage().empty()) {
            failWith(serial_->damage());
        } else if (serial_->errorNumber() != 0) {
            failWith(serial_->errorNumber());
        }
        if (!serial_->note().empty()) {
            noteThat(serial_->note());
        }
        return failed() ? -1 : (got < 0 ? -1 : 0);
    }

    inflate::Fetch fetch_;
    std::uint64_t deflateStart_;
    std::uint64_t size_;
    ParallelInflateOptions options_;
    std::function<std::unique_ptr<ByteSource>()> serialFactory_;
    AfterMemberSource afterMemberFactory_;
    ParallelInflateReport ownReport_;
    ParallelInflateReport* report_;
    std::size_t partCount_ = 1;

    util::Mutex mutex_;
    util::Condition wake_;    // for the workers: a job, or stop
    util::Condition changed_; // for the reader: a part moved on
    std::deque<std::unique_ptr<Part>> parts_ HELIX_GUARDED_BY(mutex_); // started, not handed out yet
    std::deque<Part*> jobs_ HELIX_GUARDED_BY(mutex_);                  // to decode
    std::deque<Part*> resolves_ HELIX_GUARDED_BY(mutex_);              // to resolve
    std::vector<SymbolBuffer<std::uint16_t>> spare_ HELIX_GUARDED_BY(mutex_); // of parts handed out
    std::vector<BitReader::Buffer> spareInput_ HELIX_GUARDED_BY(mutex_);
    std::vector<SymbolBuffer<std::uint8_t>> spareBytes_ HELIX_GUARDED_BY(mutex_);
    bool stopping_ HELIX_GUARDED_BY(mutex_) = false;
    std::atomic<bool> cancel_{false};
    std::vector<std::thread> workers_;
    std::size_t nextPart_ = 0;
    std::size_t chained_ HELIX_GUARDED_BY(mutex_) = 0; // the next part to link
    bool chaining_ HELIX_GUARDED_BY(mutex_) = false;  // a thread links parts
    bool memberLinked_ HELIX_GUARDED_BY(mutex_) = false; // the part with the last block is linked
    std::size_t handed_ = 0;

    // The chain, on the thread that links (chaining_).
    Window window_{};
    std::uint64_t prevEnd_ = 0;
    bool memberEnded_ = false;
    bool chainBroken_ = false;

    // What is handed out.
    const std::uint8_t* at_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    std::uint32_t crc_ = 0;
    std::uint64_t total_ = 0;
    std::uint64_t consumed_ = 0;
    bool finished_ = false;
    std::uint64_t handOverAt_ = 0; // the member's end, where other data follow
    std::unique_ptr<ByteSource> serial_;
    std::uint64_t serialBase_ = 0; // the file offset the serial source started at
    std::uint64_t skip_ = 0;
};

} // namespace

std::unique_ptr<ByteSource> parallelInflateSource(inflate::Fetch fetch, std::uint64_t deflateStart, std::uint64_t size,
                                                  const ParallelInflateOptions& options,
                                                  std::function<std::unique_ptr<ByteSource>()> serial,
                                                  ParallelInflateReport* report, AfterMemberSource afterMember)
{
    return std::make_unique<ParallelInflateSource>(std::move(fetch), deflateStart, size, options, std::move(serial),
                                                   report, std::move(afterMember));
}

} // namespace io
