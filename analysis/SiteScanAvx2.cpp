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

// Unaligned load and store, so the tables, the state and the output need no 32-byte alignment.
inline __m256i load4(const std::uint64_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
inline void store4(std::uint64_t* at, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v); }

// The loop for R registers of four words each, kept in registers throughout.
template <int R>
std::size_t collectWith(const SiteWords& sites, const char* bases, std::size_t from, std::size_t to,
                        std::uint64_t* state, SiteEnd* out, std::size_t room, std::size_t& stoppedAt)
{
    // Working copies of the state and of the two masks; R is a compile-time constant, so the inner
    // loops have a fixed length.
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
    std::size_t written = 0;
    std::size_t i = from;
    // Room is tested before a byte is stepped over, so a full output never loses a position.
    while (i < to && written < room) {
        const std::uint64_t* row = passing + stride * classOf[static_cast<unsigned char>(bases[i])];
        __m256i any = _mm256_setzero_si256();
        for (int r = 0; r < R; ++r) {
            // The shift works within each 64-bit word and carries nothing into the next. For the
            // site gaa in bits 0 to 2, the bytes g, a, a take the state through 1, 2 and 4, and 4
            // is the site's last bit.
            s[r] = _mm256_and_si256(_mm256_or_si256(_mm256_slli_epi64(s[r], 1), first[r]), load4(row + 4 * r));
            any = _mm256_or_si256(any, _mm256_and_si256(s[r], last[r]));
        }
        // testz gives 1 when all bits are 0, so bytes at which no site ends skip the writing
        // below.
        if (!_mm256_testz_si256(any, any)) {
            SiteEnd& end = out[written++];
            end.at = static_cast<std::uint32_t>(i);
            unsigned wordsWithEnds = 0;
            for (int r = 0; r < R; ++r) {
                const __m256i ends = _mm256_and_si256(s[r], last[r]);
                store4(end.ends + 4 * r, ends);
                const __m256i none = _mm256_cmpeq_epi64(ends, _mm256_setzero_si256());
                // The comparison marks the words that are 0, hence the inversion; the 0xF keeps
                // the four lanes. If only word 5 has an end, register 1 gives binary 0010, which
                // shifted by 4 sets bit 5.
                wordsWithEnds |= (~static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(none))) & 0xFu)
                                 << (4 * r);
            }
            end.wordsWithEnds = wordsWithEnds;
        }
        ++i;
    }
    // Written back so that a further call starting at stoppedAt carries on with sites begun before
    // the stop. The byte that filled the last slot has already been stepped over and is not
    // reported twice.
    for (int r = 0; r < R; ++r) {
        store4(state + 4 * r, s[r]);
    }
    stoppedAt = i;
    return written;
}

} // namespace

std::size_t collectSiteEnds(const SiteWords& sites, const char* bases, std::size_t from, std::size_t to,
                            std::uint64_t* state, SiteEnd* out, std::size_t room, std::size_t& stoppedAt)
{
    // Picks the loop by number of registers, so words must be a multiple of 4 from 4 to 16; the
    // default case reads and writes all 16.
    switch (sites.words / 4) {
    case 1:
        return collectWith<1>(sites, bases, from, to, state, out, room, stoppedAt);
    case 2:
        return collectWith<2>(sites, bases, from, to, state, out, room, stoppedAt);
    case 3:
        return collectWith<3>(sites, bases, from, to, state, out, room, stoppedAt);
    default:
        return collectWith<4>(sites, bases, from, to, state, out, room, stoppedAt);
    }
}

} // namespace analysis::avx2

#endif
