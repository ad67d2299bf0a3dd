#pragma once

// The byte loops under the block line reader: where a line stops, and which
// bytes of a line are the letters a GenBank sequence line gives as positions
// (a c g t u and the IUPAC codes b d h k m n r s v w y, in either case). The SSE2 forms
// are inline here; the AVX2 loops are in LineKernelsAvx2.h, built for AVX2 in
// a file of their own and used when util::avx2Available() says so. Built with
// HELIX_PORTABLE_SIMD only the portable loops are left.

#include <cstddef>
#include <cstdint>

#include "io/LineKernelsAvx2.h"
#include "util/SimdPaths.h"

#if defined(HELIX_SIMD_SSE2)
#include <emmintrin.h>
#endif

namespace io {

// The byte that ends a text before the end of its data.
constexpr char textEndMark = '\x1A';

// The first CR, LF or Ctrl-Z in [p, end), or end.
inline const char* findLineStop(const char* p, const char* end)
{
#if defined(HELIX_SIMD_SSE2)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i z = _mm_set1_epi8(textEndMark);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stop =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, z));
        const int mask = _mm_movemask_epi8(stop);
        if (mask != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n' && *p != textEndMark) {
        ++p;
    }
    return p;
}

// The first CR or LF in [p, end), or end.
inline const char* findLineEnd(const char* p, const char* end)
{
#if defined(HELIX_SIMD_SSE2)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (mask != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n') {
        ++p;
    }
    return p;
}

// Whether a line starting with `c` after `before` is one of the lines looked
// for: `before` a CR or an LF, `c` one of `firsts`.
constexpr bool startsMarkedLine(char before, char c, const char (&firsts)[3])
{
    return (before == '\r' || before == '\n') && (c == firsts[0] || c == firsts[1] || c == firsts[2]);
}

// The first q in [p, end) where a line starts whose first byte is one of
// `firsts` (q[-1] a CR or an LF, q[0] one of them; p[-1] must be readable), or end.
inline const char* findLineStartOf(const char* p, const char* end, const char (&firsts)[3])
{
#if defined(HELIX_SIMD_SSE2)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i a = _mm_set1_epi8(firsts[0]);
    const __m128i b = _mm_set1_epi8(firsts[1]);
    const __m128i c = _mm_set1_epi8(firsts[2]);
    const auto starts = [&](const char* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
        const __m128i first = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b)), _mm_cmpeq_epi8(v, c));
        return _mm_and_si128(first, _mm_or_si128(_mm_cmpeq_epi8(u, cr), _mm_cmpeq_epi8(u, lf)));
    };
    // 64 bytes at a time with one test: most stretches hold no such line.
    while (end - p >= 64) {
        const __m128i m0 = starts(p);
        const __m128i m1 = starts(p + 16);
        const __m128i m2 = starts(p + 32);
        const __m128i m3 = starts(p + 48);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3))) != 0) {
            break;
        }
        p += 64;
    }
    while (end - p >= 16) {
        const int mask = _mm_movemask_epi8(starts(p));
        if (mask != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        if (startsMarkedLine(p[-1], *p, firsts)) {
            return p;
        }
    }
    return end;
}

// The last q in [begin, end) as findLineStartOf finds them (q[-1] must be
// readable for q >= begin), or nullptr.
inline const char* findLastLineStartOf(const char* begin, const char* end, const char (&firsts)[3])
{
#if defined(HELIX_SIMD_SSE2)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i a = _mm_set1_epi8(firsts[0]);
    const __m128i b = _mm_set1_epi8(firsts[1]);
    const __m128i c = _mm_set1_epi8(firsts[2]);
    while (end - begin >= 16) {
        const char* p = end - 16;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i first = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b)), _mm_cmpeq_epi8(v, c));
        if (_mm_movemask_epi8(first) != 0) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
            const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(u, cr), _mm_cmpeq_epi8(u, lf));
            const int mask = _mm_movemask_epi8(_mm_and_si128(first, ends));
            if (mask != 0) {
                return p + (31 - __builtin_clz(static_cast<unsigned>(mask)));
            }
        }
        end = p;
    }
#endif
    while (end > begin) {
        --end;
        if (startsMarkedLine(end[-1], *end, firsts)) {
            return end;
        }
    }
    return nullptr;
}

#if defined(HELIX_SIMD_SSE2)
// Bit i set when p[i] (i < 16) is a CR, an LF or a Ctrl-Z. Reads 16 bytes.
inline std::uint64_t lineStopMask(const char* p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i stop = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
        _mm_cmpeq_epi8(v, _mm_set1_epi8(textEndMark)));
    return static_cast<unsigned>(_mm_movemask_epi8(stop));
}

// Bit i set when text[i] (i < length <= 64) is one of the letters a b c d g
// h k m n r s t u v w y in either case: the sequence letters and the IUPAC
// ambiguity letters. A byte OR 0x20 minus 'a' is below 26 only for a letter;
// the sixteen letters are then the offsets 0..3, 6..7, 10, 12..13, 17..22 and
// 24, each range tested exactly. Reads whole 16-byte chunks, up to 15 bytes
// past `length`.
inline std::uint64_t letterMask(const char* text, std::size_t length)
{
    std::uint64_t mask = 0;
    for (std::size_t at = 0; at < length; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i d = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
        const __m128i pairs = _mm_or_si128(d, _mm_set1_epi8(1));
        const __m128i abcd = _mm_cmpeq_epi8(_mm_or_si128(d, _mm_set1_epi8(3)), _mm_set1_epi8(3));
        const __m128i ghmn = _mm_or_si128(_mm_cmpeq_epi8(pairs, _mm_set1_epi8(7)), _mm_cmpeq_epi8(pairs, _mm_set1_epi8(13)));
        const __m128i ky = _mm_or_si128(_mm_cmpeq_epi8(d, _mm_set1_epi8(10)), _mm_cmpeq_epi8(d, _mm_set1_epi8(24)));
        const __m128i fromR = _mm_sub_epi8(d, _mm_set1_epi8(17));
        const __m128i rstuvw = _mm_cmpeq_epi8(_mm_min_epu8(fromR, _mm_set1_epi8(5)), fromR);
        const __m128i hit = _mm_or_si128(_mm_or_si128(abcd, ghmn), _mm_or_si128(ky, rstuvw));
        mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << at;
    }
    return length == 64 ? mask : mask & ((std::uint64_t{1} << length) - 1);
}
#endif

// The bytes a line of the layout without `numbered` keeps as a blank.
constexpr bool isLineBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Where the kept bytes of a line (stored from `lineOut` to `o`, its blanks
// kept as blanks) end once the blanks that end the line are left out: only a
// blank of the line is kept as a blank.
constexpr char* trimmedLineEnd(char* lineOut, char* o)
{
    while (o > lineOut && o[-1] == ' ') {
        --o;
    }
    return o;
}

// Whether `c`, no line end, is kept by a rule of `numbered` lines.
constexpr bool keptInNumberedLine(char c)
{
    return !isLineBlank(c) && !(c >= '0' && c <= '9');
}

// The portable loop of takeSequenceLineBytes: whole lines from `p` (a line
// start) while they end before `end` and hold no stop byte, until `room` bytes
// of input are passed; their kept bytes stored from `out` on. Returns the bytes stored and moves `p` to
// the start of the first line not taken. A CR as the last byte before `end`
// does not end its line (an LF may follow it).
inline std::size_t takeSequenceLineBytesPortable(const char*& p, const char* end, char* out, std::size_t room,
                                                 const SequenceLineRule& rule)
{
    const char* at = p;
    const char* limit = end - p > static_cast<std::ptrdiff_t>(room) ? p + room : end;
    char* o = out;
    const char* lineStart = p;
    char* lineOut = out;
    for (; at < limit; ++at) {
        const char c = *at;
        if (c == rule.stops[0] || c == rule.stops[1] || c == textEndMark) {
            break;
        }
        if (c == '\n' || c == '\r') {
            if (c == '\r' && (at + 1 == end || at[1] == '\n')) {
                continue; // the LF after it, or the next block, ends the line
            }
            if (!rule.numbered) {
                o = trimmedLineEnd(lineOut, o);
            }
            lineStart = at + 1;
            lineOut = o;
            continue;
        }
        if (rule.numbered) {
            if (keptInNumberedLine(c)) {
                *o++ = c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
            }
            continue;
        }
        *o++ = isLineBlank(c) ? ' ' : c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
    }
    p = lineStart;
    return static_cast<std::size_t>(lineOut - out);
}

} // namespace io
