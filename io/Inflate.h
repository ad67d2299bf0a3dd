#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

// Our own DEFLATE decoder (RFC 1951: stored, fixed and dynamic Huffman
// blocks), made to start anywhere: at a known bit offset of a stream, with or
// without the 32 KiB of text before it. Without that text, the output is 16-bit
// symbols: 0..255 a byte, windowMarker + i the byte i of the unknown 32 KiB
// before the start (i = 32767 the one just before it), which a later pass
// resolves once that text is known. The decoder is strict: what it does not
// accept (an incomplete code, say) is for the caller to hand to another
// decoder.
namespace io::inflate {

constexpr std::size_t windowSize = 32768;
constexpr std::uint16_t windowMarker = 256;

// Reads compressed bytes at a byte offset: the count read (0 past the end), or
// -1 on a read error.
using Fetch = std::function<std::ptrdiff_t(std::uint64_t offset, unsigned char* into, std::size_t size)>;

// The bits of the bytes [begin, end) of a stream, least significant first,
// fetched in chunks as the decoding needs them and kept (so that the decoder
// may go back to any bit it has seen). Positions are in bits from offset 0 of
// the stream.
class BitReader {
public:
    // The memory of a reader, to be used again by another (its pages already mapped).
    struct Buffer {
        std::unique_ptr<unsigned char[]> bytes; // capacity + 8 bytes
        std::size_t capacity = 0;
    };

    BitReader(Fetch fetch, std::uint64_t begin, std::uint64_t end, std::size_t chunk, Buffer buffer);
    BitReader(Fetch fetch, std::uint64_t begin, std::uint64_t end, std::size_t chunk = 256 * 1024)
        : BitReader(std::move(fetch), begin, end, chunk, Buffer())
    {
    }
    // Gives up the reader's memory; the reader is of no use after.
    Buffer release()
    {
        Buffer b{std::move(buffer_), capacity_};
        capacity_ = 0;
        return b;
    }

    std::uint64_t position() const
    {
        return (begin_ + static_cast<std::uint64_t>(next_ - data()) + padding_) * 8 - count_;
    }
    // Goes to bit `bit` (not before begin * 8).
    void seek(std::uint64_t bit);
    // Whether the reader went past the end of the data (it reads zero bits there).
    bool overrun() const { return position() > (begin_ + valid_) * 8; }
    bool readFailed() const { return readFailed_; }
    // The first byte offset not held yet, or the end.
    std::uint64_t fetchedEnd() const { return begin_ + valid_; }
    std::uint64_t end() const { return end_; }

    // At least 56 bits in bits() after this.
    void refill()
    {
        if (next_ + 8 <= data() + valid_) [[likely]] {
            std::uint64_t word;
            std::memcpy(&word, next_, 8);
            bits_ |= word << count_;
            next_ += (63 - count_) >> 3;
            count_ |= 56;
        } else {
            refillSlowly();
        }
    }
    std::uint64_t bits() const { return bits_; }
    unsigned count() const { return count_; }
    void drop(unsigned n)
    {
        bits_ >>= n;
        count_ -= n;
    }
    // Takes `n` (at most 32) bits.
    std::uint32_t take(unsigned n)
    {
        if (count_ < n) {
            refill();
        }
        const auto value = static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1));
        drop(n);
        return value;
    }
    // The bit state, for a decoding loop to keep in registers: refill() as
    // above while next + 8 <= dataEnd(), else restore(), refill(), save().
    struct Cursor {
        std::uint64_t bits;
        unsigned count;
        const unsigned char* next;
    };
    Cursor save() const { return {bits_, count_, next_}; }
    void restore(const Cursor& c)
    {
        bits_ = c.bits;
        count_ = c.count;
        next_ = c.next;
    }
    const unsigned char* dataEnd() const { return data() + valid_; }

    // The bits from `bit` on (at least 56), as peekAt, quickly while they are held.
    std::uint64_t peek(std::uint64_t bit)
    {
        const std::uint64_t byte = bit / 8;
        if (byte >= begin_ && byte + 8 <= begin_ + valid_) [[likely]] {
            std::uint64_t word;
            std::memcpy(&word, data() + (byte - begin_), 8);
            return word >> (bit % 8);
        }
        return peekAt(bit);
    }
    // The 56 bits from bit `bit` on without moving (zero past the end), for
    // the block finder; `bit` must be at or after begin * 8.
    std::uint64_t peekAt(std::uint64_t bit);
    // Copies `n` whole bytes from a byte-aligned position to `into`; false
    // when the data ends first.
    bool copyBytes(unsigned char* into, std::size_t n);

private:
    const unsigned char* data() const { return buffer_.get(); }
    void refillSlowly();
    // Fetches the next chunk; false at the end or on an error.
    bool fetchMore();

    Fetch fetch_;
    std::uint64_t begin_;
    std::uint64_t end_;
    std::size_t chunk_;
    std::unique_ptr<unsigned char[]> buffer_; // valid_ bytes, then 8 zero bytes
    std::size_t capacity_ = 0;
    std::size_t valid_ = 0;
    const unsigned char* next_ = nullptr; // the next byte to load into bits_
    std::uint64_t padding_ = 0;           // zero bytes loaded past the end
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
    bool readFailed_ = false;
    bool ended_ = false;
};

// A growing run of output symbols (std::uint8_t or std::uint16_t), with the
// window it starts from (the text before, or markers standing for it) at its
// front. Room is left past the end, so that copies may write a little beyond.
template <typename Symbol>
class SymbolBuffer {
public:
    SymbolBuffer() = default;
    SymbolBuffer(SymbolBuffer&&) noexcept = default;
    SymbolBuffer& operator=(SymbolBuffer&&) noexcept = default;

    // Empties the buffer and puts `window` (at most windowSize symbols) at its front.
    void startWith(const Symbol* window, std::size_t size);
    // Empties the buffer and puts the windowSize markers at its front, with
    // room for about `expected` more.
    void startWithMarkers(std::size_t expected = std::size_t{256} << 10);
    // Drops what was decoded after the window.
    void restart() { size_ = prefix_; }

    Symbol* data() { return data_.get(); }
    const Symbol* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    std::size_t prefix() const { return prefix_; }
    std::size_t capacity() const { return capacity_; }
    // The symbols decoded after the window.
    const Symbol* decoded() const { return data_.get() + prefix_; }
    std::size_t decodedSize() const { return size_ - prefix_; }

    // For the decoder: room for at least `more` symbols past size() plus the
    // slack; false beyond `limit` symbols.
    bool reserve(std::size_t more, std::size_t limit);
    void setSize(std::size_t size) { size_ = size; }
    static constexpr std::size_t slack = 16;

private:
    std::unique_ptr<Symbol[]> data_;
    std::size_t size_ = 0;
    std::size_t prefix_ = 0;
    std::size_t capacity_ = 0;
};

enum class DecodeEnd {
    stopped,    // at a block boundary at or after the stop bit, before a dynamic block
    finished,   // after the last block of the stream
    broken,     // invalid data, or data this decoder does not accept
    truncated,  // the data ended inside a block
    tooLong,    // the output would pass its limit
    readFailed, // the compressed bytes could not be read
    cancelled,
};

struct DecodeLimits {
    // Stop at the first block boundary at or after this bit where a dynamic,
    // not last block starts (where a block finder would start).
    std::uint64_t stopAt = UINT64_MAX;
    std::size_t maximumOutput = SIZE_MAX; // symbols in the buffer, the window among them
    const std::atomic<bool>* cancel = nullptr; // looked at between blocks
    bool oneBlock = false;                     // stop after one block (DecodeEnd::stopped)
};

// Decodes blocks from the reader's position, appending to `out`, until one of
// the ends above. The reader is left after the last whole block decoded.
template <typename Symbol>
DecodeEnd decodeBlocks(BitReader& in, SymbolBuffer<Symbol>& out, const DecodeLimits& limits);

extern template DecodeEnd decodeBlocks<std::uint8_t>(BitReader&, SymbolBuffer<std::uint8_t>&, const DecodeLimits&);
extern template DecodeEnd decodeBlocks<std::uint16_t>(BitReader&, SymbolBuffer<std::uint16_t>&,
                                                      const DecodeLimits&);

// Looks for the start of a dynamic, not last block in the bits [from, to):
// a bit where such a header is valid and complete, its block decodes whole
// (with the text before unknown) and the header after it looks valid as well.
// On success `out` holds that first block (after its markers) and the reader
// stands after it; the position found is returned.
std::optional<std::uint64_t> findBlockStart(BitReader& in, std::uint64_t from, std::uint64_t to,
                                            SymbolBuffer<std::uint16_t>& out, std::size_t maximumOutput,
                                            std::size_t expected = std::size_t{256} << 10);

} // namespace io::inflate
