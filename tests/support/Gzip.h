#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

namespace testsupport {

// Raw deflate data of `text`, compressed with ISA-L.
inline std::string deflateRaw(std::string_view text)
{
    std::string out(text.size() + text.size() / 8 + 1024, '\0');
    isal_zstream stream;
    isal_deflate_init(&stream);
    stream.end_of_stream = 1;
    stream.flush = NO_FLUSH;
    stream.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<std::uint32_t>(text.size());
    stream.next_out = reinterpret_cast<std::uint8_t*>(out.data());
    stream.avail_out = static_cast<std::uint32_t>(out.size());
    if (isal_deflate(&stream) != COMP_OK || stream.internal_state.state != ZSTATE_END) {
        throw std::runtime_error("deflate failed");
    }
    out.resize(out.size() - stream.avail_out);
    return out;
}

inline void appendLittleEndian(std::string& to, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        to += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// One gzip member holding `text`; with `name`, an FNAME field in its header.
inline std::string gzipMember(std::string_view text, std::string_view name = {})
{
    std::string member("\x1f\x8b\x08", 3);
    member += static_cast<char>(name.empty() ? 0 : 0x08);
    member += std::string(4, '\0'); // no time stamp
    member += '\0';
    member += '\xff';
    if (!name.empty()) {
        member += name;
        member += '\0';
    }
    member += deflateRaw(text);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    appendLittleEndian(member, crc32_gzip_refl(0, bytes, text.size()), 4);
    appendLittleEndian(member, static_cast<std::uint32_t>(text.size()), 4);
    return member;
}

// The parts of a gzip header beyond its fixed bytes, each written when set
// (RFC 1952): an extra field, a file name, a comment, the header's CRC, and
// any other bits to set in the flags byte (reserved ones, say).
struct GzipHeaderFields {
    std::string extra; // FEXTRA's subfields, given whole
    bool hasExtra = false;
    std::string name;
    std::string comment;
    bool headerCrc = false;
    unsigned char moreFlags = 0;
};

inline std::string gzipHeader(const GzipHeaderFields& fields)
{
    std::string header("\x1f\x8b\x08", 3);
    unsigned char flags = fields.moreFlags;
    flags = static_cast<unsigned char>(flags | (fields.hasExtra ? 0x04 : 0) | (fields.name.empty() ? 0 : 0x08) |
                                       (fields.comment.empty() ? 0 : 0x10) | (fields.headerCrc ? 0x02 : 0));
    header += static_cast<char>(flags);
    appendLittleEndian(header, 1700000000u, 4);
    header += '\0';
    header += '\x03'; // Unix
    if (fields.hasExtra) {
        appendLittleEndian(header, static_cast<std::uint32_t>(fields.extra.size()), 2);
        header += fields.extra;
    }
    for (const std::string* text : {&fields.name, &fields.comment}) {
        if (!text->empty()) {
            header += *text;
            header += '\0';
        }
    }
    if (fields.headerCrc) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
        appendLittleEndian(header, crc32_gzip_refl(0, bytes, header.size()) & 0xFFFFu, 2);
    }
    return header;
}

// One gzip member holding `text` after the header `fields` give.
inline std::string gzipMember(std::string_view text, const GzipHeaderFields& fields)
{
    std::string member = gzipHeader(fields) + deflateRaw(text);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    appendLittleEndian(member, crc32_gzip_refl(0, bytes, text.size()), 4);
    appendLittleEndian(member, static_cast<std::uint32_t>(text.size()), 4);
    return member;
}

// `text` in BGZF blocks of at most `blockText` bytes each (as bgzip writes
// them: a "BC" extra field with the block's size), then the empty last block.
inline std::string bgzf(std::string_view text, std::size_t blockText = 65280)
{
    std::string all;
    auto block = [&](std::string_view part) {
        const std::string body = deflateRaw(part);
        std::string member("\x1f\x8b\x08\x04", 4);
        member += std::string(4, '\0');
        member += '\0';
        member += '\xff';
        appendLittleEndian(member, 6, 2);
        member += "BC";
        appendLittleEndian(member, 2, 2);
        appendLittleEndian(member, static_cast<std::uint32_t>(18 + body.size() + 8 - 1), 2);
        member += body;
        const auto* bytes = reinterpret_cast<const unsigned char*>(part.data());
        appendLittleEndian(member, crc32_gzip_refl(0, bytes, part.size()), 4);
        appendLittleEndian(member, static_cast<std::uint32_t>(part.size()), 4);
        all += member;
    };
    for (std::size_t at = 0; at < text.size(); at += blockText) {
        block(text.substr(at, blockText));
    }
    block({});
    return all;
}

// `text` cut into `parts` gzip members one after another (as `cat a.gz b.gz`).
inline std::string gzipMembers(std::string_view text, std::size_t parts)
{
    std::string all;
    const std::size_t step = text.size() / parts + 1;
    for (std::size_t at = 0; at < text.size(); at += step) {
        all += gzipMember(text.substr(at, step));
    }
    return all;
}


// Writes deflate's bits, first bit lowest.
class DeflateBits {
public:
    void put(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            bit((value >> i) & 1u);
        }
    }
    // A Huffman code, its first bit highest.
    void code(std::uint32_t value, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            bit((value >> i) & 1u);
        }
    }
    // `bits` zero bits, a byte at a time where it can.
    void zeros(std::uint64_t bits)
    {
        while (bits > 0 && used_ != 0) {
            bit(0);
            --bits;
        }
        bytes_.append(static_cast<std::size_t>(bits / 8), '\0');
        for (std::uint64_t i = 0; i < bits % 8; ++i) {
            bit(0);
        }
    }
    std::string finish()
    {
        if (used_ != 0) {
            bytes_ += static_cast<char>(current_);
            current_ = 0;
            used_ = 0;
        }
        return std::move(bytes_);
    }

private:
    void bit(std::uint32_t b)
    {
        current_ |= b << used_;
        if (++used_ == 8) {
            bytes_ += static_cast<char>(current_);
            current_ = 0;
            used_ = 0;
        }
    }
    std::string bytes_;
    std::uint32_t current_ = 0;
    int used_ = 0;
};

// Literals in a block of deflate's fixed codes.
inline void fixedLiterals(DeflateBits& bits, std::string_view text, bool last)
{
    bits.put(last ? 1 : 0, 1);
    bits.put(1, 2); // fixed Huffman codes
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 144) {
            bits.code(0x30 + c, 8);
        } else {
            bits.code(0x190 + (c - 144), 9);
        }
    }
    bits.code(0, 7); // end of block
}

// One gzip member holding `prefix`, `count` copies of the letter a and
// `suffix`: the run is one block of deflate's longest matches (258 bytes at
// distance 1) in codes of one bit each, so that gigabytes of text come from a
// member of a thousandth of their size, made in a moment.
inline std::string gzipOfLongRun(std::string_view prefix, std::uint64_t count, std::string_view suffix)
{
    DeflateBits bits;
    fixedLiterals(bits, prefix, false);
    // A block of its own codes: lengths/literals 'a' (2 bits), end (2), 258 (1);
    // distances 1 and 2 (1 bit each).
    bits.put(0, 1);
    bits.put(2, 2);
    bits.put(286 - 257, 5);
    bits.put(2 - 1, 5);
    bits.put(18 - 4, 4);
    // The code-length code: 1, 2 and 18 in 2 bits, 0 and 17 in 3.
    const int order[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    const auto lengthOfLengthCode = [](int symbol) {
        return symbol == 1 || symbol == 2 || symbol == 18 ? 2 : symbol == 0 || symbol == 17 ? 3 : 0;
    };
    for (const int symbol : order) {
        bits.put(static_cast<std::uint32_t>(lengthOfLengthCode(symbol)), 3);
    }
    // Canonical codes: 1 -> 00, 2 -> 01, 18 -> 10, 0 -> 110, 17 -> 111.
    const auto zeroRun = [&](std::uint32_t run) { // 11 to 138 zeros
        bits.code(2, 2);
        bits.put(run - 11, 7);
    };
    const auto length = [&](int l) { bits.code(l == 1 ? 0 : 1, 2); };
    zeroRun(97);        // 0..96
    length(2);          // 'a'
    zeroRun(138);       // 98..235
    zeroRun(20);        // 236..255
    length(2);          // end of block
    zeroRun(28);        // 257..284
    length(1);          // 285: length 258
    length(1);          // distance 1
    length(1);          // distance 2
    // Codes: 285 -> 0; 'a' -> 10, end -> 11. Distance 1 -> 0.
    std::uint64_t left = count;
    bits.code(2, 2); // the first a, literally
    --left;
    bits.zeros(2 * (left / 258));
    for (std::uint64_t i = 0; i < left % 258; ++i) {
        bits.code(2, 2);
    }
    bits.code(3, 2);
    fixedLiterals(bits, suffix, true);

    std::string member("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10);
    member += bits.finish();
    std::uint32_t crc = crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(prefix.data()), prefix.size());
    const std::string run(1u << 20, 'a');
    for (std::uint64_t done = 0; done < count;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(run.size(), count - done));
        crc = crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(run.data()), n);
        done += n;
    }
    crc = crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(suffix.data()), suffix.size());
    appendLittleEndian(member, crc, 4);
    appendLittleEndian(member, static_cast<std::uint32_t>((prefix.size() + count + suffix.size()) & 0xFFFFFFFFu), 4);
    return member;
}

} // namespace testsupport
