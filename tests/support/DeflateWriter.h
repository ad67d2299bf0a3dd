#pragma once

// A small DEFLATE writer for tests: stored blocks, fixed-code blocks and
// dynamic blocks with codes given by hand, of literals and back-references
// chosen by the test (a distance of exactly 32768, say), which no compressor
// can be told to write.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A literal byte, or a copy of `length` bytes from `distance` back.
struct DeflateToken {
    unsigned length = 0; // 0: a literal
    unsigned distance = 0;
    unsigned char literal = 0;
};

inline DeflateToken literalToken(unsigned char c) { return {0, 0, c}; }
inline DeflateToken copyToken(unsigned length, unsigned distance) { return {length, distance, 0}; }

class DeflateWriter {
public:
    // A stored block of `bytes` (at most 65535).
    void stored(std::string_view bytes, bool last)
    {
        put(last ? 1 : 0, 1);
        put(0, 2);
        align();
        put(static_cast<std::uint32_t>(bytes.size()), 16);
        put(static_cast<std::uint32_t>(~bytes.size()) & 0xFFFFu, 16);
        for (const char c : bytes) {
            put(static_cast<unsigned char>(c), 8);
        }
    }

    // A block with the fixed codes.
    void fixed(const std::vector<DeflateToken>& tokens, bool last)
    {
        put(last ? 1 : 0, 1);
        put(1, 2);
        tokensWith(tokens, fixedLiteralLengths(), fixedDistanceLengths());
    }

    // A dynamic block: the literal/length codes have about the fixed code's lengths
    // and the distance codes 28 of five bits and 2 of four, all sent in the
    // header through a code-length code of 13 four-bit and 6 five-bit codes.
    void dynamic(const std::vector<DeflateToken>& tokens, bool last)
    {
        put(last ? 1 : 0, 1);
        put(2, 2);
        put(286 - 257, 5);
        put(30 - 1, 5);
        put(19 - 4, 4);
        std::array<unsigned, 19> lengthLengths{};
        for (unsigned s = 0; s < 19; ++s) {
            lengthLengths[s] = s < 13 ? 4 : 5;
        }
        constexpr std::array<unsigned, 19> order{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        for (const unsigned s : order) {
            put(lengthLengths[s], 3);
        }
        const std::vector<unsigned> lengthCodes = canonical(std::vector<unsigned>(lengthLengths.begin(), lengthLengths.end()));
        std::vector<unsigned> literals = fixedLiteralLengths();
        literals.resize(286);
        literals[280] = literals[281] = 7; // complete again without 286 and 287
        const std::vector<unsigned> distances = dynamicDistanceLengths();
        for (const std::vector<unsigned>* lengths : std::array<const std::vector<unsigned>*, 2>{&literals, &distances}) {
            for (const unsigned len : *lengths) {
                putCode(lengthCodes[len], lengthLengths[len]);
            }
        }
        tokensWith(tokens, literals, distances);
    }

    // The bytes written, the last one filled with zero bits.
    std::string bytes() const
    {
        std::string out = bytes_;
        if (count_ > 0) {
            out += static_cast<char>(bits_);
        }
        return out;
    }

    std::uint64_t bitCount() const { return bytes_.size() * 8 + count_; }

private:
    void put(std::uint32_t value, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            bits_ |= ((value >> i) & 1u) << count_;
            if (++count_ == 8) {
                bytes_ += static_cast<char>(bits_);
                bits_ = 0;
                count_ = 0;
            }
        }
    }
    void align()
    {
        while (count_ != 0) {
            put(0, 1);
        }
    }
    // A Huffman code goes out with its first bit (the most significant) first.
    void putCode(unsigned code, unsigned length)
    {
        for (unsigned i = length; i-- > 0;) {
            put((code >> i) & 1u, 1);
        }
    }

    static std::vector<unsigned> fixedLiteralLengths()
    {
        std::vector<unsigned> lengths(288);
        for (unsigned s = 0; s < 288; ++s) {
            lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        }
        return lengths;
    }
    static std::vector<unsigned> fixedDistanceLengths() { return std::vector<unsigned>(30, 5); }
    static std::vector<unsigned> dynamicDistanceLengths()
    {
        std::vector<unsigned> lengths(30, 5);
        lengths[0] = lengths[1] = 4;
        return lengths;
    }

    // The canonical codes of `lengths`.
    static std::vector<unsigned> canonical(const std::vector<unsigned>& lengths)
    {
        std::array<unsigned, 16> count{};
        for (const unsigned len : lengths) {
            ++count[len];
        }
        count[0] = 0;
        std::array<unsigned, 16> next{};
        unsigned code = 0;
        for (unsigned len = 1; len < 16; ++len) {
            code = (code + count[len - 1]) << 1;
            next[len] = code;
        }
        std::vector<unsigned> codes(lengths.size());
        for (std::size_t s = 0; s < lengths.size(); ++s) {
            if (lengths[s] != 0) {
                codes[s] = next[lengths[s]]++;
            }
        }
        return codes;
    }

    void tokensWith(const std::vector<DeflateToken>& tokens, const std::vector<unsigned>& literalLengths,
                    const std::vector<unsigned>& distanceLengths)
    {
        static constexpr std::array<unsigned, 29> lengthBase{3,  4,  5,  6,  7,  8,  9,  10,  11,  13,
                                                             15, 17, 19, 23, 27, 31, 35, 43,  51,  59,
                                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr std::array<unsigned, 29> lengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr std::array<unsigned, 30> distanceBase{1,    2,    3,    4,    5,    7,     9,     13,
                                                               17,   25,   33,   49,   65,   97,    129,   193,
                                                               257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                                               4097, 6145, 8193, 12289, 16385, 24577};
        static constexpr std::array<unsigned, 30> distanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        const std::vector<unsigned> literalCodes = canonical(literalLengths);
        const std::vector<unsigned> distanceCodes = canonical(distanceLengths);
        for (const DeflateToken& t : tokens) {
            if (t.length == 0) {
                putCode(literalCodes[t.literal], literalLengths[t.literal]);
                continue;
            }
            unsigned l = 28;
            while (lengthBase[l] > t.length) {
                --l;
            }
            putCode(literalCodes[257 + l], literalLengths[257 + l]);
            put(t.length - lengthBase[l], lengthExtra[l]);
            unsigned d = 29;
            while (distanceBase[d] > t.distance) {
                --d;
            }
            putCode(distanceCodes[d], distanceLengths[d]);
            put(t.distance - distanceBase[d], distanceExtra[d]);
        }
        putCode(literalCodes[256], literalLengths[256]);
    }

    std::string bytes_;
    std::uint32_t bits_ = 0;
    unsigned count_ = 0;
};

} // namespace testsupport
