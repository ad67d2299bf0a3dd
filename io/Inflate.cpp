/*
 * Decodes DEFLATE blocks, from a known block start or from one it searches for bit by bit. Input
 * goes from the fetch callback into BitReader's growing buffer and on through a 64-bit store of
 * bits; decodeBlocks reads each block's header, and copyStored or decodeHuffman appends its
 * symbols to a SymbolBuffer. The front of that buffer holds the history that back references copy
 * from, or markers where the history is not known yet. Past the end of the data the reader
 * supplies zero bits and counts them, so decoding can run on for a while and overrun has to be
 * asked before a result counts.
 */
#include "io/Inflate.h"

#include <algorithm>
#include <array>

namespace io::inflate {

// --- the bit reader ---

BitReader::BitReader(Fetch fetch, std::uint64_t begin, std::uint64_t end, std::size_t chunk, Buffer buffer)
    : fetch_(std::move(fetch)), begin_(begin), end_(std::max(begin, end)), chunk_(std::max<std::size_t>(chunk, 64))
{
    // A buffer handed in must have 8 bytes more than its stated capacity, as those allocated here
    // do: fetchMore clears the 8 bytes after the data, even when the data fills the capacity.
    if (buffer.bytes) {
        buffer_ = std::move(buffer.bytes);
        capacity_ = buffer.capacity;
    } else {
        capacity_ = 0;
        buffer_.reset(new unsigned char[8]());
    }
    std::memset(buffer_.get(), 0, 8);
    next_ = buffer_.get();
    fetchMore();
    next_ = buffer_.get();
}

// Appends the next chunk and keeps all earlier bytes, which lets seek and peekAt go back. It
// returns true when at least one byte came, even if the same call met the end or a failure; the
// call after that returns false at once.
bool BitReader::fetchMore()
{
    if (ended_ || readFailed_) {
        return false;
    }
    const std::uint64_t at = begin_ + valid_;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_, end_ - at));
    if (want == 0) {
        ended_ = true;
        return false;
    }
    // Kept as an offset because growing replaces the buffer. A pointer or saved cursor from before
    // this call may be stale after it.
    const std::size_t offset = static_cast<std::size_t>(next_ - buffer_.get());
    if (valid_ + want > capacity_) {
        // Doubling keeps the copying low over many chunks. With 64 bytes held, 64 wanted and a
        // capacity of 64, the new capacity is 128 and the allocation 136.
        const std::size_t capacity = std::max(valid_ + want, capacity_ * 2);
        std::unique_ptr<unsigned char[]> grown(new unsigned char[capacity + 8]);
        std::memcpy(grown.get(), buffer_.get(), valid_);
        buffer_ = std::move(grown);
        capacity_ = capacity;
    }
    std::size_t got = 0;
    // The callback may give less than was asked for, so it is called until the chunk is full, it
    // gives 0 (the end) or a negative number (a failure).
    while (got < want) {
        const std::ptrdiff_t n = fetch_(at + got, buffer_.get() + valid_ + got, want - got);
        if (n < 0) {
            readFailed_ = true;
            break;
        }
        if (n == 0) {
            ended_ = true;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    valid_ += got;
    std::memset(buffer_.get() + valid_, 0, 8);
    next_ = buffer_.get() + offset;
    return got > 0;
}

// Fetches until 8 real bytes lie ahead, for a plain refill. Only when the input cannot give them
// are the last bytes taken singly and followed by counted zeros.
void BitReader::refillSlowly()
{
    while (next_ + 8 > data() + valid_ && fetchMore()) {
    }
    if (next_ + 8 <= data() + valid_) {
        refill();
        return;
    }
    // With 20 bits held and 3 bytes left, the bytes bring the count to 44 and two padding bytes
    // bring it to 60, where the loop stops. The shift stays below 64 because count_ is at most 56
    // here.
    while (count_ <= 56) {
        if (next_ < data() + valid_) {
            bits_ |= static_cast<std::uint64_t>(*next_++) << count_;
        } else {
            ++padding_; // zero bits past the end
        }
        count_ += 8;
    }
}

// Positions are bits from the start of the file: bit 83 is byte 10 with 3 bits to drop. The old
// bit store is thrown away, so this works in both directions within the buffer.
void BitReader::seek(std::uint64_t bit)
{
    const std::uint64_t byte = std::max(bit / 8, begin_);
    while (begin_ + valid_ < byte + 8 && fetchMore()) {
    }
    bits_ = 0;
    count_ = 0;
    padding_ = 0;
    if (byte >= begin_ + valid_) {
        next_ = data() + valid_;
        // The distance beyond the data counts as padding, just as if the bits up to there had been
        // read as zeros.
        padding_ = byte - (begin_ + valid_);
    } else {
        next_ = data() + (byte - begin_);
    }
    refill();
    drop(static_cast<unsigned>(bit - byte * 8));
}

// Looks at any position without moving the reader, though it may fetch. Up to 7 low bits are
// shifted out, so at least 57 bits of the result are usable; bits past the end are zero. The
// position must not lie before the range.
std::uint64_t BitReader::peekAt(std::uint64_t bit)
{
    const std::uint64_t byte = bit / 8;
    while (begin_ + valid_ < byte + 8 && fetchMore()) {
    }
    std::uint64_t word = 0;
    if (byte + 8 <= begin_ + valid_) {
        // On a little-endian machine this load gives the same word that the loop below builds from
        // single bytes.
        std::memcpy(&word, data() + (byte - begin_), 8);
    } else {
        for (std::uint64_t i = byte; i < begin_ + valid_ && i < byte + 8; ++i) {
            word |= static_cast<std::uint64_t>(data()[i - begin_]) << (8 * (i - byte));
        }
    }
    return word >> (bit % 8);
}

// Needs the reader at a byte boundary, which copyStored sees to. Whole bytes already in the bit
// store come first, because next_ is beyond them.
bool BitReader::copyBytes(unsigned char* into, std::size_t n)
{
    while (n > 0 && count_ >= 8) {
        *into++ = static_cast<unsigned char>(bits_);
        drop(8);
        --n;
    }
    if (n == 0) {
        return true;
    }
    // Padding in the store means that the real bytes were used up before it, so the buffer has
    // nothing more to give.
    if (padding_ > 0) {
        return false;
    }
    // The bit buffer is empty (a refill may have left bits of the bytes after
    // it above its count): take the bytes straight from the buffer.
    bits_ = 0;
    for (;;) {
        // Large blocks go straight from the buffer to the output, with a fetch when the buffer
        // runs out. fetchMore keeps next_ right even if the buffer moves.
        const std::size_t here = std::min<std::size_t>(n, static_cast<std::size_t>(data() + valid_ - next_));
        std::memcpy(into, next_, here);
        into += here;
        next_ += here;
        n -= here;
        if (n == 0) {
            return true;
        }
        if (!fetchMore()) {
            return false;
        }
    }
}

// --- the output ---

template <typename Symbol>
bool SymbolBuffer<Symbol>::reserve(std::size_t more, std::size_t limit)
{
    // The limit is on the symbols alone. The slack is added only to the allocation, so that copies
    // may write a little past the size.
    if (size_ + more > limit) {
        return false;
    }
    if (size_ + more + slack <= capacity_) {
        return true;
    }
    const std::size_t capacity = std::max({size_ + more + slack, capacity_ * 2, std::size_t{64} << 10});
    std::unique_ptr<Symbol[]> grown(new Symbol[capacity]);
    // Before the first allocation there is nothing to copy, and memcpy may not be given a null
    // pointer.
    if (size_ > 0) {
        std::memcpy(grown.get(), data_.get(), size_ * sizeof(Symbol));
    }
    data_ = std::move(grown);
    capacity_ = capacity;
    return true;
}

template <typename Symbol>
void SymbolBuffer<Symbol>::startWith(const Symbol* window, std::size_t size)
{
    // At most windowSize symbols are used, counted from the front of window. The size is zeroed
    // before reserve so that growing does not copy old contents; window must not point into this
    // buffer, which reserve may replace.
    size = std::min(size, windowSize);
    size_ = 0;
    reserve(size + (std::size_t{256} << 10), SIZE_MAX);
    if (size > 0) {
        std::memcpy(data_.get(), window, size * sizeof(Symbol));
    }
    size_ = size;
    prefix_ = size;
}

template <typename Symbol>
void SymbolBuffer<Symbol>::startWithMarkers(std::size_t expected)
{
    size_ = 0;
    reserve(windowSize + expected, SIZE_MAX);
    for (std::size_t i = 0; i < windowSize; ++i) {
        // Each place of the unknown history gets its own number, so a copied marker still tells
        // which history byte belongs there. A first symbol copied from distance 1 becomes
        // windowMarker + windowSize - 1.
        data_[i] = static_cast<Symbol>(windowMarker + i);
    }
    size_ = windowSize;
    prefix_ = windowSize;
}

template class SymbolBuffer<std::uint8_t>;
template class SymbolBuffer<std::uint16_t>;

namespace {

// --- Huffman codes ---

// A table entry: bits 0-3 the code's length (0: look further, slowly),
// 4-7 its kind, 8-12 the extra bits that follow it, 16-31 its value (a
// literal byte, or the base of a length or distance).
enum Kind : std::uint32_t { literal = 0, length = 1, endOfBlock = 2, distance = 3, invalid = 4 };

// The length bits stay 0 here; build puts them in once the code is known. Symbol 265 has base 11
// and one extra bit, so its meaning is 0xB0110, and with a 7-bit code its entry is 0xB0117.
constexpr std::uint32_t entry(Kind kind, std::uint32_t extra, std::uint32_t value)
{
    return value << 16 | extra << 8 | static_cast<std::uint32_t>(kind) << 4;
}
constexpr unsigned entryLength(std::uint32_t e) { return e & 15u; }
constexpr Kind entryKind(std::uint32_t e) { return static_cast<Kind>((e >> 4) & 15u); }
constexpr unsigned entryExtra(std::uint32_t e) { return (e >> 8) & 31u; }
constexpr std::uint32_t entryValue(std::uint32_t e) { return e >> 16; }

// Indexed by symbol - 257; the extra bits are added to the base. Symbol 265 stands for 11 or 12,
// and the last one for exactly 258.
constexpr std::array<std::uint16_t, 29> lengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> lengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Symbol 4 has base 5 and one extra bit, so it gives 5 or 6. Symbol 29 reaches 24577 + 8191 =
// 32768, the greatest distance.
constexpr std::array<std::uint16_t, 30> distanceBase{1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                     33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                     1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> distanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// What each symbol of the literal/length alphabet means.
constexpr std::array<std::uint32_t, 288> literalLengthMeanings = [] {
    std::array<std::uint32_t, 288> m{};
    for (std::uint32_t s = 0; s < 256; ++s) {
        m[s] = entry(literal, 0, s);
    }
    m[256] = entry(endOfBlock, 0, 0);
    for (std::uint32_t s = 257; s < 286; ++s) {
        m[s] = entry(length, lengthExtra[s - 257], lengthBase[s - 257]);
    }
    // The fixed code gives these two symbols codes although they mean nothing, so they need
    // entries that decodeHuffman refuses. The same goes for distances 30 and 31.
    m[286] = m[287] = entry(invalid, 0, 0);
    return m;
}();

constexpr std::array<std::uint32_t, 32> distanceMeanings = [] {
    std::array<std::uint32_t, 32> m{};
    for (std::uint32_t s = 0; s < 30; ++s) {
        m[s] = entry(distance, distanceExtra[s], distanceBase[s]);
    }
    m[30] = m[31] = entry(invalid, 0, 0);
    return m;
}();

constexpr std::array<std::uint32_t, 19> codeLengthMeanings = [] {
    std::array<std::uint32_t, 19> m{};
    for (std::uint32_t s = 0; s < 19; ++s) {
        // Here the repeat symbols 16 to 18 count as literals too: readDynamicCodes looks only at
        // an entry's value and length.
        m[s] = entry(literal, 0, s);
    }
    return m;
}();

// A canonical Huffman code: codes up to fastBits long are found with one look
// in `fast`; longer ones by counting through the canonical order.
template <unsigned FastBits>
class HuffmanCode {
public:
    static constexpr unsigned fastBits = FastBits;

    // Builds the code of `lengths` (one per symbol, 0: unused). False when
    // the lengths over-fill the code or leave it incomplete, unless
    // `singleAllowed` and at most one code (of one bit) is used.
    bool build(const std::uint8_t* lengths, unsigned n, const std::uint32_t* meanings, bool singleAllowed)
    {
        std::array<std::uint16_t, 16> count{};
        for (unsigned s = 0; s < n; ++s) {
            ++count[lengths[s]];
        }
        count[0] = 0;
        int left = 1;
        unsigned used = 0;
        for (unsigned len = 1; len <= 15; ++len) {
            // left is the number of codes still free at this length. Lengths 1, 2, 2 leave 1 and
            // then 0, which is complete; three codes of length 1 give 2 - 3 = -1, which is too
            // many.
            left = left * 2 - count[len];
            if (left < 0) {
                return false;
            }
            used += count[len];
        }
        if (left != 0 && !(singleAllowed && used <= 1 && (used == 0 || count[1] == 1))) {
            return false;
        }
        count_ = count;
        std::array<std::uint16_t, 16> offset{};
        for (unsigned len = 1; len < 15; ++len) {
            // sorted_ lists the symbols by code length and then by number. offset is where the
            // next symbol of each length goes in it.
            offset[len + 1] = static_cast<std::uint16_t>(offset[len] + count[len]);
        }
        std::array<std::uint16_t, 16> nextCode{};
        std::uint32_t code = 0;
        for (unsigned len = 1; len <= 15; ++len) {
            // The first code of a length follows the last one of the length before, with a zero
            // bit added. For lengths 1, 2, 2 the codes are 0, 10 and 11.
            code = (code + count[len - 1]) << 1;
            nextCode[len] = static_cast<std::uint16_t>(code);
        }
        nextCode[1] = 0;
        fast_.fill(0); // 0: a longer code, or none
        for (unsigned s = 0; s < n; ++s) {
            const unsigned len = lengths[s];
            if (len == 0) {
                continue;
            }
            sorted_[offset[len]++] = static_cast<std::uint16_t>(s);
            meanings_[s] = meanings[s];
            const std::uint32_t c = nextCode[len]++;
            if (len <= fastBits) {
                // A code is sent with its highest bit first, while the reader has the first bit
                // lowest, so the table is indexed by the mirrored code.
                std::uint32_t reversed = 0;
                for (unsigned i = 0; i < len; ++i) {
                    reversed |= ((c >> i) & 1u) << (len - 1 - i);
                }
                // The bits above a short code belong to whatever follows, so each value of them
                // gets the same entry. Code 10 mirrors to 1 and fills places 1, 5, 9 and so on.
                for (std::uint32_t i = reversed; i < (1u << fastBits); i += 1u << len) {
                    fast_[i] = meanings[s] | len;
                }
            }
        }
        return true;
    }

    // The entry for the code at the front of `bits` (at least 15 bits there).
    std::uint32_t decode(std::uint64_t bits) const
    {
        const std::uint32_t e = fast_[bits & ((1u << fastBits) - 1)];
        if (entryLength(e) != 0) [[likely]] {
            return e;
        }
        return decodeSlowly(bits);
    }

private:
    // Adds one bit at a time and compares the code with the first code of that length; index is
    // where that length begins in sorted_. For lengths 1, 2, 2 and the bits 1, 1: length 1 does
    // not match, then code 3 less first 2 gives place 1 + 1, symbol 2.
    std::uint32_t decodeSlowly(std::uint64_t bits) const
    {
        int code = 0;
        int first = 0;
        int index = 0;
        for (unsigned len = 1; len <= 15; ++len) {
            code |= static_cast<int>((bits >> (len - 1)) & 1u);
            const int count = count_[len];
            if (code - first < count) {
                return meanings_[sorted_[index + code - first]] | len;
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        // A complete code matches by 15 bits at the latest. This is reached with the empty or
        // single-code distance tables that build allows.
        return entry(invalid, 0, 0) | 15u;
    }

    // Left uninitialized until build(), which fills what decoding reads.
    std::array<std::uint32_t, 1u << fastBits> fast_;
    std::array<std::uint16_t, 16> count_;
    std::array<std::uint16_t, 320> sorted_;
    std::array<std::uint32_t, 320> meanings_;
};

using LiteralCode = HuffmanCode<10>;
using DistanceCode = HuffmanCode<9>;
using LengthCode = HuffmanCode<7>;

struct BlockCodes {
    LiteralCode literals;
    DistanceCode distances;
};

const BlockCodes& fixedCodes()
{
    // Built at the first call and then shared read-only; the language makes the initialization of
    // a local static happen once even with several threads.
    static const BlockCodes codes = [] {
        BlockCodes c;
        std::array<std::uint8_t, 288> lengths{};
        std::fill(lengths.begin(), lengths.begin() + 144, 8);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
        std::fill(lengths.begin() + 280, lengths.end(), 8);
        c.literals.build(lengths.data(), 288, literalLengthMeanings.data(), false);
        std::array<std::uint8_t, 32> distances{};
        // All 32 codes of 5 bits are needed to make the code complete, even though the last two
        // are invalid as distances.
        distances.fill(5);
        c.distances.build(distances.data(), 32, distanceMeanings.data(), false);
        return c;
    }();
    return codes;
}

constexpr std::array<std::uint8_t, 19> codeLengthOrder{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Reads a dynamic block's codes after its three header bits; false when they
// are not valid (or not complete).
bool readDynamicCodes(BitReader& in, BlockCodes& codes)
{
    const unsigned literalCount = in.take(5) + 257;
    const unsigned distanceCount = in.take(5) + 1;
    const unsigned lengthCount = in.take(4) + 4;
    // The 5-bit fields can say up to 288 and 32, but only 286 and 30 symbols have a meaning. The
    // check also keeps the runs below within the array lengths.
    if (literalCount > 286 || distanceCount > 30) {
        return false;
    }
    std::array<std::uint8_t, 19> lengthLengths{};
    for (unsigned i = 0; i < lengthCount; ++i) {
        // The lengths come in this fixed order, and those not sent stay 0, which means unused.
        lengthLengths[codeLengthOrder[i]] = static_cast<std::uint8_t>(in.take(3));
    }
    LengthCode lengthCode;
    if (!lengthCode.build(lengthLengths.data(), 19, codeLengthMeanings.data(), false)) {
        return false;
    }
    std::array<std::uint8_t, 286 + 30> lengths{};
    const unsigned total = literalCount + distanceCount;
    // The Kraft sums of both codes so far, in 1/32768: an over-full code is
    // refused as soon as it is (most bits that are no header fail here early).
    std::uint32_t kraft[2] = {0, 0};
    auto add = [&](unsigned at, unsigned len, unsigned repeat) {
        for (unsigned k = 0; k < repeat; ++k, ++at) {
            if (len != 0) {
                // One run may cross from the literal lengths into the distance lengths, so the sum
                // is chosen for each place. Two codes of 1 bit already make 32768, and one more of
                // whatever length is refused.
                std::uint32_t& sum = kraft[at < literalCount ? 0 : 1];
                sum += 1u << (15 - len);
                if (sum > (1u << 15)) {
                    return false;
                }
            }
        }
        return true;
    };
    for (unsigned i = 0; i < total;) {
        in.refill();
        const std::uint32_t e = lengthCode.decode(in.bits());
        in.drop(entryLength(e));
        const std::uint32_t symbol = entryValue(e);
        if (symbol < 16) {
            if (!add(i, symbol, 1)) {
                return false;
            }
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t value = 0;
        unsigned repeat = 0;
        // Symbol 16 repeats the length before it 3 to 6 times, so it cannot come first. Symbol 17
        // stands for 3 to 10 zeros and 18 for 11 to 138.
        if (symbol == 16) {
            if (i == 0) {
                return false;
            }
            value = lengths[i - 1];
            repeat = 3 + in.take(2);
        } else if (symbol == 17) {
            repeat = 3 + in.take(3);
        } else {
            repeat = 11 + in.take(7);
        }
        // Checked before the fill, which would otherwise write beyond the lengths announced.
        if (i + repeat > total || !add(i, value, repeat)) {
            return false;
        }
        std::fill_n(lengths.begin() + i, repeat, value);
        i += repeat;
    }
    if (lengths[256] == 0) {
        return false; // the block could never end
    }
    // Only the distance code may be empty or a single code, as in a block with no copies or with
    // one distance. overrun comes last because padding zeros can take part in a code that looks
    // valid.
    return codes.literals.build(lengths.data(), literalCount, literalLengthMeanings.data(), false) &&
           codes.distances.build(lengths.data() + literalCount, distanceCount, distanceMeanings.data(), true) &&
           !in.overrun();
}

enum class BlockEnd { ended, broken, truncated, tooLong };

// Decodes one block's symbols with `codes` up to and with its end code. The
// bit state is kept in locals: the output's stores could otherwise alias it.
template <typename Symbol>
BlockEnd decodeHuffman(BitReader& in, SymbolBuffer<Symbol>& buffer, const BlockCodes& codes, std::size_t limit)
{
    constexpr std::size_t room = 64 << 10;
    constexpr std::size_t longest = 258;
    Symbol* start = nullptr;
    Symbol* out = nullptr;
    Symbol* safe = nullptr; // room for one more copy of the longest length before it
    // Makes room past `size`; false at the limit.
    auto makeRoom = [&](std::size_t size) {
        buffer.setSize(size);
        // Room is demanded for more than one longest copy, so a block ends as tooLong once 258
        // symbols or fewer remain below the limit, even if only a literal came next.
        if (size + longest > limit || !buffer.reserve(std::min(room, limit - size), limit)) {
            return false;
        }
        start = buffer.data();
        out = start + size;
        // The slack stays outside the room counted, since the wide copies below write past the end
        // of their match.
        safe = start + std::min(buffer.capacity() - SymbolBuffer<Symbol>::slack, limit) - longest;
        return out < safe;
    };
    if (!makeRoom(buffer.size())) {
        return BlockEnd::tooLong;
    }
    BitReader::Cursor c = in.save();
    const unsigned char* end = in.dataEnd();
    auto refill = [&] {
        if (c.next + 8 <= end) [[likely]] {
            std::uint64_t word;
            std::memcpy(&word, c.next, 8);
            // Takes as many whole bytes as fit. With 20 bits held, next moves on by 43 >> 3 = 5
            // bytes and the count becomes 20 | 56 = 60. Bits of the following byte may stay above
            // the count; the next refill puts the same bits there again.
            c.bits |= word << c.count;
            c.next += (63 - c.count) >> 3;
            c.count |= 56;
        } else {
            // Fewer than 8 bytes are left in the buffer. The reader may fetch and move its buffer,
            // so both the cursor and the end are taken again.
            in.restore(c);
            in.refill();
            c = in.save();
            end = in.dataEnd();
        }
    };
    auto drop = [&](unsigned n) {
        c.bits >>= n;
        c.count -= n;
    };
    auto finish = [&](BlockEnd result) {
        in.restore(c);
        buffer.setSize(static_cast<std::size_t>(out - start));
        return result;
    };
    for (;;) {
        // Checked before each round, so a match needs no check of its own. makeRoom may move the
        // output, and it sets start, out and safe anew.
        if (out >= safe) [[unlikely]] {
            in.restore(c);
            if (in.overrun()) {
                return finish(BlockEnd::truncated); // decoding the zero bits past the end
            }
            if (!makeRoom(static_cast<std::size_t>(out - start))) {
                in.restore(c);
                return BlockEnd::tooLong;
            }
        }
        refill();
        std::uint32_t e = codes.literals.decode(c.bits);
        // Literals while there are bits for one more and room for it.
        while (entryKind(e) == literal) {
            drop(entryLength(e));
            *out++ = static_cast<Symbol>(entryValue(e));
            if (out >= safe) [[unlikely]] {
                break;
            }
            // 15 bits are enough for the longest code.
            if (c.count < 15) {
                refill(); // only adds bits above the ones held
            }
            e = codes.literals.decode(c.bits);
        }
        if (entryKind(e) == literal) {
            // This literal is already written and its bits dropped, so going further down would
            // use it twice.
            continue; // out of room
        }
        // A whole match takes at most 15 + 5 bits for its length and 15 + 13 for its distance, 48
        // together, so no refill is needed halfway.
        if (c.count < 48) {
            refill(); // the entry stays valid: refilling only adds bits above
        }
        const Kind kind = entryKind(e);
        if (kind == endOfBlock) {
            drop(entryLength(e));
            break;
        }
        if (kind != length) {
            return finish(BlockEnd::broken);
        }
        drop(entryLength(e));
        const unsigned extra = entryExtra(e);
        const std::size_t count = entryValue(e) + static_cast<std::size_t>(c.bits & ((1u << extra) - 1));
        drop(extra);
        const std::uint32_t d = codes.distances.decode(c.bits);
        if (entryKind(d) != distance) {
            return finish(BlockEnd::broken);
        }
        drop(entryLength(d));
        const unsigned dExtra = entryExtra(d);
        const std::size_t back = entryValue(d) + static_cast<std::size_t>(c.bits & ((1u << dExtra) - 1));
        drop(dExtra);
        // start is the front of the buffer, so history or markers placed there count as output
        // that a copy may reach.
        if (back > static_cast<std::size_t>(out - start)) {
            return finish(BlockEnd::broken); // before the start of the output
        }
        const Symbol* from = out - back;
        constexpr std::size_t wide = 16 / sizeof(Symbol); // symbols in 16 bytes
        // The source lies at least 16 bytes back, so no single 16-byte copy overlaps itself. For
        // bytes, a match of 20 writes 32, and the 12 too many are overwritten later. The first
        // copy needs no test, since a match has at least 3 symbols.
        if (back >= wide) {
            std::memcpy(out, from, 16);
            for (std::size_t i = wide; i < count; i += wide) {
                std::memcpy(out + i, from + i, 16);
            }
        } else if (back >= 8) {
            // Reached only for byte symbols with a distance of 8 to 15; for 16-bit symbols a
            // distance of 8 already spans 16 bytes.
            for (std::size_t i = 0; i < count; i += 8) {
                std::memcpy(out + i, from + i, 8 * sizeof(Symbol));
            }
        } else if (back == 1) {
            std::fill_n(out, count, *from);
        } else {
            // With a distance of 2 to 7 the source runs into what this copy has just written, so
            // the order matters: distance 2 after "ab" with count 5 gives "ababa".
            for (std::size_t i = 0; i < count; ++i) {
                out[i] = from[i];
            }
        }
        out += count;
    }
    const BlockEnd result = finish(BlockEnd::ended);
    // The end code itself may have come from padding: in the fixed code it is seven zero bits, so
    // a block that was cut short can seem to end properly.
    return in.overrun() ? BlockEnd::truncated : result;
}

// A stored block after its three header bits.
template <typename Symbol>
BlockEnd copyStored(BitReader& in, SymbolBuffer<Symbol>& buffer, std::size_t limit)
{
    // The store is filled by whole bytes, so the count modulo 8 is what remains of the current
    // byte: with 61 bits held, 5 are dropped.
    in.drop(in.count() % 8); // to the byte boundary
    const std::uint32_t size = in.take(16);
    const std::uint32_t check = in.take(16);
    // Asked before the comparison, so that lengths cut off by the end count as truncated and not
    // as broken.
    if (in.overrun()) {
        return BlockEnd::truncated;
    }
    // The second number is the first with all its bits inverted: 5 goes with 0xFFFA, and their XOR
    // is 0xFFFF.
    if ((size ^ check) != 0xFFFFu) {
        return BlockEnd::broken;
    }
    if (!buffer.reserve(size, limit)) {
        return BlockEnd::tooLong;
    }
    Symbol* out = buffer.data() + buffer.size();
    if constexpr (sizeof(Symbol) == 1) {
        if (!in.copyBytes(reinterpret_cast<unsigned char*>(out), size)) {
            return BlockEnd::truncated;
        }
    } else {
        // 16-bit symbols cannot take the bytes directly, so they pass through a small array and
        // are widened piece by piece.
        std::array<unsigned char, 4096> bytes{};
        for (std::uint32_t done = 0; done < size;) {
            const std::uint32_t n = std::min<std::uint32_t>(size - done, bytes.size());
            if (!in.copyBytes(bytes.data(), n)) {
                return BlockEnd::truncated;
            }
            std::copy_n(bytes.begin(), n, out + done);
            done += n;
        }
    }
    // Set only after the whole block is copied, so a block that fails midway adds nothing to the
    // size.
    buffer.setSize(buffer.size() + size);
    return BlockEnd::ended;
}

DecodeEnd endOf(BlockEnd end, const BitReader& in)
{
    // Comes first because a failed read also stops the input and would otherwise look like
    // truncated or broken data.
    if (in.readFailed()) {
        return DecodeEnd::readFailed;
    }
    switch (end) {
    // Once padding was read, an invalid code says nothing about the data before it, so it counts
    // as cut short. A block that ended well gives stopped, which decodeBlocks takes as leave to go
    // on.
    case BlockEnd::broken: return in.overrun() ? DecodeEnd::truncated : DecodeEnd::broken;
    case BlockEnd::truncated: return DecodeEnd::truncated;
    case BlockEnd::tooLong: return DecodeEnd::tooLong;
    case BlockEnd::ended: break;
    }
    return DecodeEnd::stopped;
}

// The three bits of a dynamic, not last block's header.
constexpr std::uint64_t dynamicHeader = 4;

// Whether a block header that looks right begins at the reader's position
// (the block after one the finder decoded): a stored block's lengths agree,
// a fixed block is always right, a dynamic block's codes are valid.
bool plausibleHeader(BitReader& in)
{
    // The reader is moved by these tests, so the caller notes its position first and seeks back.
    // Whether this next block is the last does not matter.
    in.take(1);
    const std::uint32_t type = in.take(2);
    if (type == 0) {
        in.drop(in.count() % 8);
        const std::uint32_t size = in.take(16);
        const std::uint32_t check = in.take(16);
        return (size ^ check) == 0xFFFFu;
    }
    if (type == 1) {
        return true;
    }
    if (type == 2) {
        BlockCodes codes;
        return readDynamicCodes(in, codes);
    }
    return false;
}

// The Kraft sums (in 1/128) of every four 3-bit code lengths, for the finder.
constexpr std::array<std::uint16_t, 4096> kraftOfFour = [] {
    std::array<std::uint16_t, 4096> sums{};
    for (unsigned v = 0; v < 4096; ++v) {
        unsigned sum = 0;
        for (unsigned i = 0; i < 4; ++i) {
            const unsigned len = (v >> (3 * i)) & 7;
            // Lengths 1, 2, 3, 3 give 64 + 32 + 16 + 16 = 128, a complete code. Length 0 means
            // unused and adds nothing.
            sum += len != 0 ? 128u >> len : 0;
        }
        sums[v] = static_cast<std::uint16_t>(sum);
    }
    return sums;
}();

// Whether the code for the code lengths of a dynamic header at `at` is
// complete (the header's first three bits and its counts already looked at).
// Without a branch: most positions fail here, unpredictably.
bool completeLengthCode(BitReader& in, std::uint64_t at)
{
    const unsigned lengthCount = static_cast<unsigned>((in.peek(at + 13) & 15) + 4);
    // The count of lengths is at bit 13, after 3 header bits and two 5-bit fields, and the lengths
    // follow at bit 17. The mask clears what lies beyond them, so unsent lengths add 0; at most 19
    // lengths take 57 bits.
    const std::uint64_t lengths = in.peek(at + 17) & ((std::uint64_t{1} << (3 * lengthCount)) - 1);
    const unsigned kraft = kraftOfFour[lengths & 0xFFF] + kraftOfFour[(lengths >> 12) & 0xFFF] +
                           kraftOfFour[(lengths >> 24) & 0xFFF] + kraftOfFour[(lengths >> 36) & 0xFFF] +
                           kraftOfFour[(lengths >> 48) & 0xFFF];
    return kraft == 128;
}

} // namespace

// Works block by block and appends to out. It returns stopped only between blocks, with the next
// header still unread, so a later call with the same reader and buffer can carry on from there.
template <typename Symbol>
DecodeEnd decodeBlocks(BitReader& in, SymbolBuffer<Symbol>& out, const DecodeLimits& limits)
{
    BlockCodes codes;
    bool first = true;
    for (;;) {
        if (!first && limits.oneBlock) {
            return DecodeEnd::stopped;
        }
        first = false;
        if (in.position() >= limits.stopAt) {
            in.refill();
            // The value 4 is a zero bit (not the last block) and then type 2, low bit first: 0, 0,
            // 1. Those are the only headers findBlockStart looks for, so a stretch decoded up to
            // here can meet one begun at a found start; at other headers decoding goes on past
            // stopAt.
            if ((in.bits() & 7) == dynamicHeader) {
                return DecodeEnd::stopped;
            }
        }
        if (limits.cancel != nullptr && limits.cancel->load(std::memory_order_relaxed)) {
            return DecodeEnd::cancelled;
        }
        const bool last = in.take(1) != 0;
        const std::uint32_t type = in.take(2);
        // Stays broken for type 3, which is no valid block type.
        BlockEnd end = BlockEnd::broken;
        if (type == 0) {
            end = copyStored(in, out, limits.maximumOutput);
        } else if (type == 1) {
            end = decodeHuffman(in, out, fixedCodes(), limits.maximumOutput);
        } else if (type == 2) {
            end = readDynamicCodes(in, codes) ? decodeHuffman(in, out, codes, limits.maximumOutput)
                                              : (in.overrun() ? BlockEnd::truncated : BlockEnd::broken);
        }
        const DecodeEnd result = endOf(end, in);
        if (result != DecodeEnd::stopped) {
            return result;
        }
        if (last) {
            return DecodeEnd::finished;
        }
    }
}

template DecodeEnd decodeBlocks<std::uint8_t>(BitReader&, SymbolBuffer<std::uint8_t>&, const DecodeLimits&);
template DecodeEnd decodeBlocks<std::uint16_t>(BitReader&, SymbolBuffer<std::uint16_t>&, const DecodeLimits&);

// Returns the bit position of the first header in [from, to) that passes each test. On success out
// holds that block's symbols after the markers and the reader stands at the next block, so
// decoding can continue at once.
std::optional<std::uint64_t> findBlockStart(BitReader& in, std::uint64_t from, std::uint64_t to,
                                            SymbolBuffer<std::uint16_t>& out, std::size_t maximumOutput,
                                            std::size_t expected)
{
    DecodeLimits one;
    one.oneBlock = true;
    one.maximumOutput = maximumOutput;
    out.startWithMarkers(expected);
    in.peekAt(to); // fetches the whole range
    // The last position tried is bit 43, and its 13 bits end at bit 55.
    constexpr unsigned step = 44; // positions whose first 13 bits are in one 56-bit look
    for (std::uint64_t at = from; at < to; at += step) {
        // Where a header could start: BFINAL 0 and BTYPE 2 (bits 0, 0, 1),
        // HLIT and HDIST not 30 or 31 (their four high bits not all set).
        const std::uint64_t w = in.peek(at);
        // Tests many positions at once: bit i of the result stays set when a header could begin i
        // bits after at. Each shift brings a later header bit down to the place of its start.
        std::uint64_t starts = ~w & ~(w >> 1) & (w >> 2) & ~((w >> 4) & (w >> 5) & (w >> 6) & (w >> 7)) &
                               ~((w >> 9) & (w >> 10) & (w >> 11) & (w >> 12));
        // Keeps only the positions of this step and, in the last round, only those before to.
        starts &= (std::uint64_t{1} << std::min<std::uint64_t>(step, to - at)) - 1;
        std::uint64_t complete = 0;
        for (; starts != 0; starts &= starts - 1) {
            const unsigned i = static_cast<unsigned>(__builtin_ctzll(starts));
            // The result is shifted in instead of branched on, and decoding waits for the second
            // loop, which sees only the positions left.
            complete |= static_cast<std::uint64_t>(completeLengthCode(in, at + i)) << i;
        }
        for (; complete != 0; complete &= complete - 1) {
            const std::uint64_t candidate = at + static_cast<unsigned>(__builtin_ctzll(complete));
            out.restart();
            in.seek(candidate);
            // A candidate's last-block bit is 0, so a fully decoded block ends as stopped; each
            // other result rules the position out.
            if (decodeBlocks(in, out, one) != DecodeEnd::stopped) {
                continue;
            }
            const std::uint64_t after = in.position();
            if (!plausibleHeader(in)) {
                continue;
            }
            in.seek(after);
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace io::inflate
