#pragma once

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

} // namespace testsupport
