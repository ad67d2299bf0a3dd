// Built with -mavx512f and chosen at run time (util::avx512Available). Only
// the intrinsics are used here, so that no inline function shared with the
// other files is compiled with AVX-512 instructions.
#include "analysis/SiteScanAvx512.h"

#include "util/SimdPaths.h"

#if defined(HELIX_SIMD_AVX2_DISPATCH)
#include <immintrin.h>

namespace analysis::avx512 {
namespace {

inline __m512i load8(const std::uint64_t* at) { return _mm512_loadu_si512(at); }

// (state << 1, as state + state, | first) & passing in one instruction: the truth table of
// (a | b) & c over a = 0xF0, b = 0xCC, c = 0xAA.
constexpr int orThenAnd = 0xA8;

// The loop for R registers of eight words each, kept in registers throughout.
template <int R>
std::size_t collectWith(const avx2::SiteWords& sites, const char* bases, std::size_t from, std::size_t to,
                        std::uint64_t* state, avx2::SiteEnd* out, std::size_t room, std::size_t& stoppedAt)
{
    __m512i s[R];
    __m512i first[R];
    __m512i last[R];
    for (int r = 0; r < R; ++r) {
        s[r] = load8(state + 8 * r);
        first[r] = load8(sites.firstBits + 8 * r);
        last[r] = load8(sites.lastBits + 8 * r);
    }
    const std::uint8_t* classOf = sites.classOf;
    const std::uint64_t* passing = sites.passing;
    const std::size_t stride = sites.stride;
    std::size_t written = 0;
    std::size_t i = from;
    while (i < to && written < room) {
        const std::uint64_t* row = passing + stride * classOf[static_cast<unsigned char>(bases[i])];
        unsigned wordsWithEnds = 0;
        for (int r = 0; r < R; ++r) {
            s[r] = _mm512_ternarylogic_epi64(_mm512_add_epi64(s[r], s[r]), first[r], load8(row + 8 * r), orThenAnd);
            wordsWithEnds |= static_cast<unsigned>(_mm512_test_epi64_mask(s[r], last[r])) << (8 * r);
        }
        if (wordsWithEnds != 0) {
            avx2::SiteEnd& end = out[written++];
            end.at = static_cast<std::uint32_t>(i);
            end.wordsWithEnds = wordsWithEnds;
            for (int r = 0; r < R; ++r) {
                _mm512_storeu_si512(end.ends + 8 * r, _mm512_and_si512(s[r], last[r]));
            }
        }
        ++i;
    }
    for (int r = 0; r < R; ++r) {
        _mm512_storeu_si512(state + 8 * r, s[r]);
    }
    stoppedAt = i;
    return written;
}

} // namespace

std::size_t collectSiteEnds(const avx2::SiteWords& sites, const char* bases, std::size_t from, std::size_t to,
                            std::uint64_t* state, avx2::SiteEnd* out, std::size_t room, std::size_t& stoppedAt)
{
    if (sites.words <= 8) {
        return collectWith<1>(sites, bases, from, to, state, out, room, stoppedAt);
    }
    return collectWith<2>(sites, bases, from, to, state, out, room, stoppedAt);
}

} // namespace analysis::avx512

#endif
