// Built with -mavx2 and chosen at run time (util::avx2Available). Only the
// intrinsics are used here, so that no inline function shared with the other
// files (whose out-of-line copy the linker may pick) is compiled with AVX2
// instructions.
#include "analysis/SiteScanAvx2.h"

#include "util/SimdPaths.h"

#if defined(HELIX_SIMD_AVX2_DISPATCH)
#include <immintrin.h>

namespace analysis::avx2 {
namespace {

inline __m256i load4(const std::uint64_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
inline void store4(std::uint64_t* at, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v); }

// The loop for R registers of four words each, kept in registers throughout.
template <int R>
std::size_t stepWith(const SiteWords& sites, const char* bases, std::size_t from, std::size_t to,
                     std::uint64_t* state, std::uint64_t* ends)
{
    __m256i s[R];
    __m256i first[R];
    __m256i last[R];
    for (int r = 0; r < R; ++r) {
        s[r] = load4(state + 4 * r);
        first[r] = load4(sites.firstBits + 4 * r);
        last[r] = load4(sites.lastBits + 4 * r);
    }
    const std::uint8_t* classOf = sites.classOf;
    const std::uint64_t* passing = sites.passing;
    const std::size_t stride = sites.stride;
    std::size_t i = from;
    for (; i < to; ++i) {
        const std::uint64_t* row = passing + stride * classOf[static_cast<unsigned char>(bases[i])];
        __m256i any = _mm256_setzero_si256();
        for (int r = 0; r < R; ++r) {
            s[r] = _mm256_and_si256(_mm256_or_si256(_mm256_slli_epi64(s[r], 1), first[r]), load4(row + 4 * r));
            any = _mm256_or_si256(any, _mm256_and_si256(s[r], last[r]));
        }
        if (!_mm256_testz_si256(any, any)) {
            for (int r = 0; r < R; ++r) {
                store4(ends + 4 * r, _mm256_and_si256(s[r], last[r]));
            }
            break;
        }
    }
    for (int r = 0; r < R; ++r) {
        store4(state + 4 * r, s[r]);
    }
    return i;
}

} // namespace

std::size_t stepToSiteEnd(const SiteWords& sites, const char* bases, std::size_t from, std::size_t to,
                          std::uint64_t* state, std::uint64_t* ends)
{
    switch (sites.words / 4) {
    case 1:
        return stepWith<1>(sites, bases, from, to, state, ends);
    case 2:
        return stepWith<2>(sites, bases, from, to, state, ends);
    case 3:
        return stepWith<3>(sites, bases, from, to, state, ends);
    default:
        return stepWith<4>(sites, bases, from, to, state, ends);
    }
}

} // namespace analysis::avx2

#endif
