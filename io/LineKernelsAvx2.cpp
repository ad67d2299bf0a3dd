// Built with -mavx2 and chosen at run time (util::avx2Available). Only the
// intrinsics and compiler builtins are used here, so that no inline function
// shared with the other files (whose out-of-line copy the linker may pick) is
// compiled with AVX2 instructions.
#include "io/LineKernelsAvx2.h"

#include "util/SimdPaths.h"

#if defined(HELIX_SIMD_AVX2_DISPATCH)
#include <immintrin.h>

#include <cstdint>

namespace io::avx2 {
namespace {

constexpr char ctrlZ = '\x1A';

inline __m256i load32(const char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

// The line start that follows the last line end in [from, to), or `from`
// when there is none; a CR in the last byte does not count, since whether an
// LF follows it is not known.
const char* lastLineStart(const char* from, const char* to)
{
    for (const char* at = to - 2; at >= from; --at) {
        if (*at == '\n' || *at == '\r') {
            return at + 1 + (*at == '\r' && at[1] == '\n');
        }
    }
    return from;
}

// Each byte's class from its two nibbles: 1 for a letter of a sequence line
// (a b c d g h k m n r s t u v w y in either case), 2 for a CR or an LF, 3 for
// a Ctrl-Z, 0 for any other byte.
inline __m256i byteClasses(__m256i v)
{
    // Low nibble: bit 0 for 1 2 3 4 7 8 B D E (a b c d g h k m n, under 4 and
    // 6), bit 1 for 2 3 4 5 6 7 9 (r s t u v w y, under 5 and 7), bit 2 for A
    // D, bit 3 for A.
    const __m256i lowTable = _mm256_setr_epi8(0, 1, 3, 3, 3, 2, 2, 3, 1, 2, 12, 1, 0, 5, 1, 0, //
                                              0, 1, 3, 3, 3, 2, 2, 3, 1, 2, 12, 1, 0, 5, 1, 0);
    // High nibble: bit 0 for 4 6, bit 1 for 5 7, bit 2 for 0, bit 3 for 1.
    const __m256i highTable = _mm256_setr_epi8(4, 8, 0, 0, 1, 2, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, //
                                               4, 8, 0, 0, 1, 2, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0);
    // The bits, of which at most one is set (a..n, r..y, line end, Ctrl-Z), as the class.
    const __m256i classTable = _mm256_setr_epi8(0, 1, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, //
                                                0, 1, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0);
    const __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
    // A byte of 0x80 or more has its top bit set and looks up 0 in the low table.
    const __m256i bits = _mm256_and_si256(_mm256_shuffle_epi8(lowTable, v), _mm256_shuffle_epi8(highTable, highNibbles));
    return _mm256_shuffle_epi8(classTable, bits);
}

// 1 where a letter belongs in a numbered line, 0 where a letter must not be;
// the digits and blanks there may be any byte but a letter, a line end or a
// Ctrl-Z. Letters at 10..19, 21..30, 32..41, 43..52, 54..63 and 65..74.
alignas(32) constexpr signed char numberedShape[96] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, //
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, //
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// Of the last 32 bytes, only characters 64..74 count.
alignas(32) constexpr signed char lastCare[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// A plain loop rather than a call to memcmp, which would make the compiler
// keep the vector constants of the caller's loop on the stack.
inline bool samePrefix(const char* at, const char* prefix, std::size_t length)
{
    for (std::size_t k = 0; k < length; ++k) {
        if (at[k] != prefix[k]) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace {

// The loop of both skips: Count prefixes, each of at least two characters,
// looked for at once; `longest` is the length of the longest.
template <std::size_t Count>
const char* skipLinesWithoutAny(const char* p, const char* end, const LinePrefix (&prefixes)[Count], std::size_t longest)
{
    const auto beginsWithOne = [&](const char* at) {
        for (const LinePrefix& prefix : prefixes) {
            if (samePrefix(at, prefix.text, prefix.length)) {
                return true;
            }
        }
        return false;
    };
    constexpr std::ptrdiff_t window = 64;
    const std::ptrdiff_t room = window + static_cast<std::ptrdiff_t>(longest) + 1;
    if (end - p < room || *p == ctrlZ || beginsWithOne(p)) {
        return p;
    }
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i z = _mm256_set1_epi8(ctrlZ);
    __m256i first[Count];
    __m256i second[Count];
    for (std::size_t k = 0; k < Count; ++k) {
        first[k] = _mm256_set1_epi8(prefixes[k].text[0]);
        second[k] = _mm256_set1_epi8(prefixes[k].text[1]);
    }
    const char* base = p + 1; // p itself is compared above; any other line start has a line end before it
    // The prefix compared at a candidate lies in real bytes.
    for (; end - base >= room; base += window) {
        const __m256i a0 = load32(base);
        const __m256i a1 = load32(base + 32);
        const __m256i n0 = load32(base + 1);
        const __m256i n1 = load32(base + 33);
        const __m256i b0 = load32(base - 1);
        const __m256i b1 = load32(base + 31);
        const __m256i z0 = _mm256_cmpeq_epi8(a0, z);
        const __m256i z1 = _mm256_cmpeq_epi8(a1, z);
        const __m256i anyZ = _mm256_or_si256(z0, z1);
        __m256i pair0 = _mm256_setzero_si256();
        __m256i pair1 = _mm256_setzero_si256();
        for (std::size_t k = 0; k < Count; ++k) {
            pair0 = _mm256_or_si256(pair0, _mm256_and_si256(_mm256_cmpeq_epi8(a0, first[k]), _mm256_cmpeq_epi8(n0, second[k])));
            pair1 = _mm256_or_si256(pair1, _mm256_and_si256(_mm256_cmpeq_epi8(a1, first[k]), _mm256_cmpeq_epi8(n1, second[k])));
        }
        const __m256i hit0 = _mm256_and_si256(pair0, _mm256_or_si256(_mm256_cmpeq_epi8(b0, cr), _mm256_cmpeq_epi8(b0, lf)));
        const __m256i hit1 = _mm256_and_si256(pair1, _mm256_or_si256(_mm256_cmpeq_epi8(b1, cr), _mm256_cmpeq_epi8(b1, lf)));
        const __m256i hits = _mm256_or_si256(hit0, hit1);
        if (_mm256_testz_si256(_mm256_or_si256(anyZ, hits), _mm256_or_si256(anyZ, hits))) {
            continue;
        }
        if (!_mm256_testz_si256(anyZ, anyZ)) {
            break;
        }
        std::uint64_t candidates =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(hit0)) |
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hit1))) << 32;
        while (candidates != 0) {
            const char* at = base + __builtin_ctzll(candidates);
            if (beginsWithOne(at)) {
                return at;
            }
            candidates &= candidates - 1;
        }
    }
    return lastLineStart(p, base);
}

} // namespace

const char* skipLinesWithoutPrefix(const char* p, const char* end, const char* prefix, std::size_t length)
{
    const LinePrefix prefixes[1] = {{prefix, length}};
    return skipLinesWithoutAny(p, end, prefixes, length);
}

const char* skipLinesWithoutPrefixes(const char* p, const char* end, const LinePrefix (&prefixes)[3])
{
    std::size_t longest = 0;
    for (const LinePrefix& prefix : prefixes) {
        longest = prefix.length > longest ? prefix.length : longest;
    }
    return skipLinesWithoutAny(p, end, prefixes, longest);
}

std::size_t takeNumberedLetterLines(const char*& p, const char* end, char* out, std::size_t maxLines)
{
    const __m256i shape0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(numberedShape));
    const __m256i shape1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(numberedShape + 32));
    const __m256i shape2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(numberedShape + 64));
    const __m256i care2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(lastCare));
    const __m128i caseBit = _mm_set1_epi8(0x20);
    std::size_t taken = 0;
    const char* at = p;
    while (taken < maxLines && end - at >= numberedLineRoom) {
        const __m256i v0 = load32(at);
        const __m256i v1 = load32(at + 32);
        const __m256i v2 = load32(at + 64);
        const __m256i off = _mm256_or_si256(
            _mm256_or_si256(_mm256_xor_si256(byteClasses(v0), shape0), _mm256_xor_si256(byteClasses(v1), shape1)),
            _mm256_and_si256(_mm256_xor_si256(byteClasses(v2), shape2), care2));
        const char stop = at[75];
        if (!_mm256_testz_si256(off, off) || (stop != '\n' && stop != '\r') || (at[0] == '/' && at[1] == '/')) {
            break;
        }
        for (std::size_t group = 0; group < 6; ++group) {
            const __m128i letters = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 10 + 11 * group));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 10 * group), _mm_or_si128(letters, caseBit));
        }
        out += 60;
        ++taken;
        // A branch, not a data dependency: the next line's loads need not
        // wait for this line's last bytes, as a file keeps one kind of line end.
        if (stop == '\r' && at[76] == '\n') [[unlikely]] {
            at += 77;
        } else {
            at += 76;
        }
    }
    p = at;
    return taken;
}

namespace {

// For each byte mask of eight kept bytes, the shuffle that moves them to the front in order.
struct CompressTable {
    alignas(16) unsigned char shuffle[256][8];
};

constexpr CompressTable makeCompressTable()
{
    CompressTable table{};
    for (int mask = 0; mask < 256; ++mask) {
        int k = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if ((mask >> bit) & 1) {
                table.shuffle[mask][k++] = static_cast<unsigned char>(bit);
            }
        }
        for (; k < 8; ++k) {
            table.shuffle[mask][k] = 0x80;
        }
    }
    return table;
}

constexpr CompressTable compressTable = makeCompressTable();

// This file's own forms of isLineBlank and trimmedLineEnd (LineKernels.h): an
// inline function built here with AVX2 could be the one the other files call.
bool blankOfLine(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

char* withoutEndBlanks(char* lineOut, char* o)
{
    while (o > lineOut && o[-1] == ' ') {
        --o;
    }
    return o;
}

inline __m256i byteIn(__m256i v, char low, char count)
{
    const __m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8(low));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(count)), d);
}

} // namespace

std::size_t takeSequenceLineBytes(const char*& p, const char* end, char* out, std::size_t room,
                                  const SequenceLineRule& rule)
{
    const char* at = p;
    const char* limit = end - p > static_cast<std::ptrdiff_t>(room) ? p + room : end;
    char* o = out;
    const char* lineStart = p;
    char* lineOut = out;
    const __m256i stop0 = _mm256_set1_epi8(rule.stops[0]);
    const __m256i stop1 = _mm256_set1_epi8(rule.stops[1]);
    const __m256i z = _mm256_set1_epi8(ctrlZ);
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i blank = _mm256_set1_epi8(' ');
    const __m256i caseBit = _mm256_set1_epi8(0x20);
    const bool numbered = rule.numbered;
    std::uint32_t blankBefore = 0; // bit 0: the line open before the chunk ends in a blank so far
    alignas(32) char lowered[32];
    while (limit - at >= 32) {
        const __m256i v = load32(at);
        const __m256i stops = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, stop0), _mm256_cmpeq_epi8(v, stop1)),
                                              _mm256_cmpeq_epi8(v, z));
        if (!_mm256_testz_si256(stops, stops)) {
            break;
        }
        const __m256i lineEnds = _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf));
        // Blank, tab (9), VT (11) and FF (12); tab to FF also holds LF (10), taken out here.
        const __m256i blanks =
            _mm256_andnot_si256(lineEnds, _mm256_or_si256(_mm256_cmpeq_epi8(v, blank), byteIn(v, '\t', 3)));
        __m256i dropped = lineEnds;
        __m256i lower = _mm256_or_si256(v, _mm256_and_si256(byteIn(v, 'A', 25), caseBit));
        if (numbered) {
            dropped = _mm256_or_si256(_mm256_or_si256(dropped, blanks), byteIn(v, '0', 9));
        } else if (blankBefore != 0 || !_mm256_testz_si256(blanks, blanks)) {
            // Most chunks hold no blank. A line end right after a blank: its blanks are left out, a byte at a time.
            const auto blankBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(blanks));
            const auto endBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(lineEnds));
            const bool blankEnd = ((blankBits << 1 | blankBefore) & endBits) != 0;
            // A blank last, or a blank and a CR whose LF may come next, ends the chunk.
            const auto crBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, cr)));
            blankBefore = (blankBits >> 31) | ((crBits >> 31) & (blankBits >> 30) & 1u);
            if (blankEnd) {
                // A line ends in blanks here: these 32 bytes a byte at a time.
                for (int i = 0; i < 32; ++i) {
                    const char c = at[i];
                    if (c == '\n' || c == '\r') {
                        if (c == '\r' && (at + i + 1 == end || at[i + 1] == '\n')) {
                            continue;
                        }
                        o = withoutEndBlanks(lineOut, o);
                        lineStart = at + i + 1;
                        lineOut = o;
                        continue;
                    }
                    *o++ = blankOfLine(c) ? ' ' : c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
                }
                at += 32;
                continue;
            }
            lower = _mm256_blendv_epi8(lower, blank, blanks);
        }
        const auto keep = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(dropped));
        char* const before = o;
        if (keep == 0xFFFFFFFFu) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), lower);
            o += 32;
        } else {
            _mm256_store_si256(reinterpret_cast<__m256i*>(lowered), lower);
            for (int group = 0; group < 4; ++group) {
                const unsigned bits = (keep >> (8 * group)) & 0xFFu;
                const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lowered + 8 * group));
                const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(compressTable.shuffle[bits]));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(bytes, order));
                o += __builtin_popcount(bits);
            }
        }
        auto ends = static_cast<std::uint32_t>(_mm256_movemask_epi8(lineEnds));
        while (ends != 0) {
            const int last = 31 - __builtin_clz(ends);
            const char* endAt = at + last;
            // A CR that an LF follows, or that the range's end may cut from one, ends no line itself.
            if (*endAt == '\r' && (endAt + 1 == end || endAt[1] == '\n')) {
                ends &= ~(1u << last);
                continue;
            }
            lineStart = endAt + 1;
            const std::uint32_t upTo = last == 31 ? 0xFFFFFFFFu : (2u << last) - 1;
            lineOut = before + __builtin_popcount(keep & upTo);
            break;
        }
        at += 32;
    }
    p = lineStart;
    return static_cast<std::size_t>(lineOut - out);
}

} // namespace io::avx2
#endif
