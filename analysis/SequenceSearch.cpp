#include "analysis/SequenceSearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "analysis/EnzymeTable.h"
#include "genefiles/SequenceLetters.h"
#include "util/AsciiCase.h"
#include "util/NucleotideLetters.h"
#include "util/SimdPaths.h"

#if defined(HELIX_SIMD_SSE2)
#include <immintrin.h>
#endif

namespace analysis {

SearchPattern searchPattern(std::string_view confirmedText)
{
    const std::size_t first = std::min(confirmedText.find_first_not_of(' '), confirmedText.size());
    const std::string_view rest = confirmedText.substr(first);
    const std::string_view word = rest.substr(0, rest.find(' '));
    std::array<char, maxPatternLength> lowered{};
    const std::size_t length = std::min(word.size(), maxPatternLength);
    for (std::size_t i = 0; i < length; ++i) {
        lowered[i] = util::lowerAscii(word[i]);
    }
    return SearchPattern(std::string_view(lowered.data(), length));
}

namespace {

#if defined(HELIX_SIMD_SSE2)
// Whether the pattern's characters from index `from` up to the one before the
// last stand at `at` + from on (the caller knows the last one, or from is 0 and
// the last is compared too). A plain loop: the tails are short and a library
// call per candidate costs more.
inline bool sameTail(const char* at, std::string_view pattern, std::size_t from)
{
    const std::size_t end = from == 0 ? pattern.size() : pattern.size() - 1;
    for (std::size_t k = from; k < end; ++k) {
        if (at[k] != pattern[k]) {
            return false;
        }
    }
    return true;
}

// The pattern is sought a window of starts at a time: a start is a candidate
// when four of its characters (the first three and the last) stand there,
// which in four-letter text leaves about one start in 256 to compare in full.
// No load reaches past the last start's pattern. A pattern of one character
// compares it four times over.
inline std::size_t secondIndex(std::string_view pattern) { return pattern.size() >= 2 ? 1 : 0; }
inline std::size_t thirdIndex(std::string_view pattern) { return pattern.size() >= 3 ? 2 : secondIndex(pattern); }

// Appends the candidates of `mask` (bit k: start window + k) that match.
inline void confirmCandidates(const char* begin, std::size_t window, std::uint64_t mask, std::string_view pattern,
                              std::vector<int>& positions)
{
    while (mask != 0) {
        const std::size_t j = window + static_cast<std::size_t>(std::countr_zero(mask));
        if (pattern.size() <= 4 || sameTail(begin + j, pattern, 3)) {
            positions.push_back(static_cast<int>(j) + 1);
        }
        mask &= mask - 1;
    }
}

inline __m128i sse2Equal(const char* at, char c)
{
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), _mm_set1_epi8(c));
}

// Candidate starts at..at+15 as bits.
inline unsigned sse2Candidates(const char* at, std::string_view pattern)
{
    const std::size_t m = pattern.size();
    const std::size_t second = secondIndex(pattern);
    const std::size_t third = thirdIndex(pattern);
    const __m128i hit = _mm_and_si128(_mm_and_si128(sse2Equal(at, pattern[0]), sse2Equal(at + second, pattern[second])),
                                      _mm_and_si128(sse2Equal(at + third, pattern[third]),
                                                    sse2Equal(at + m - 1, pattern[m - 1])));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

// Tries the starts from `i` in whole windows of 16; returns the first start not tried.
std::size_t scanWindowsSse2(const char* begin, std::size_t starts, std::size_t i, std::string_view pattern,
                            std::vector<int>& positions)
{
    for (; i + 16 <= starts; i += 16) {
        const unsigned mask = sse2Candidates(begin + i, pattern);
        if (mask != 0) {
            confirmCandidates(begin, i, mask, pattern, positions);
        }
    }
    return i;
}

#if defined(HELIX_SIMD_AVX2_DISPATCH)
// The same in windows of 32, for processors that have AVX2.
__attribute__((target("avx2"))) std::size_t scanWindowsAvx2(const char* begin, std::size_t starts,
                                                            std::string_view pattern, std::vector<int>& positions)
{
    const std::size_t m = pattern.size();
    const std::size_t second = secondIndex(pattern);
    const std::size_t third = thirdIndex(pattern);
    const __m256i c0 = _mm256_set1_epi8(pattern[0]);
    const __m256i c1 = _mm256_set1_epi8(pattern[second]);
    const __m256i c2 = _mm256_set1_epi8(pattern[third]);
    const __m256i cLast = _mm256_set1_epi8(pattern[m - 1]);
    std::size_t i = 0;
    for (; i + 32 <= starts; i += 32) {
        const char* at = begin + i;
        const __m256i a = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), c0);
        const __m256i b = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + second)), c1);
        const __m256i c = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + third)), c2);
        const __m256i d = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + m - 1)), cLast);
        const unsigned mask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(a, b), _mm256_and_si256(c, d))));
        if (mask != 0) {
            confirmCandidates(begin, i, mask, pattern, positions);
        }
    }
    return i;
}
#endif
#endif

} // namespace

void findMatches(std::string_view bases, std::string_view pattern, std::vector<int>& positions)
{
    positions.clear();
    const std::size_t n = bases.size();
    const std::size_t m = pattern.size();
    if (m == 0) {
        positions.resize(n);
        std::iota(positions.begin(), positions.end(), 1);
        return;
    }
    if (m > n) {
        return;
    }
    const char* const begin = bases.data();
#if defined(HELIX_SIMD_SSE2)
    const std::size_t starts = n - m + 1;
    if (starts < 16) {
        for (std::size_t j = 0; j < starts; ++j) {
            if (sameTail(begin + j, pattern, 0)) {
                positions.push_back(static_cast<int>(j) + 1);
            }
        }
        return;
    }
    std::size_t i = 0;
#if defined(HELIX_SIMD_AVX2_DISPATCH)
    if (util::avx2Available()) {
        i = scanWindowsAvx2(begin, starts, pattern, positions);
    }
#endif
    i = scanWindowsSse2(begin, starts, i, pattern, positions);
    if (i < starts) {
        // The last starts: one more window, ending at the last start, without
        // the starts already tried.
        const std::size_t window = starts - 16;
        confirmCandidates(begin, window, sse2Candidates(begin + window, pattern) & ~((1u << (i - window)) - 1),
                          pattern, positions);
    }
#else
    // memchr and memmem, restarted one past each hit to keep overlapping occurrences.
    const char* const last = begin + (n - m); // the last start at which the pattern fits
    for (const char* p = begin; p <= last; ++p) {
        const void* hit = m == 1 ? std::memchr(p, pattern[0], static_cast<std::size_t>(last - p) + 1)
                                 : memmem(p, static_cast<std::size_t>(last - p) + m, pattern.data(), m);
        if (hit == nullptr) {
            break;
        }
        p = static_cast<const char*>(hit);
        positions.push_back(static_cast<int>(p - begin) + 1);
    }
#endif
}

std::string_view bufferSequence(const workspace::SequenceBuffer& buffer)
{
    return buffer.sequence();
}

IupacPattern::IupacPattern(std::string_view pattern, NonBases nonBases) : pattern_(pattern), nonBases_(nonBases)
{
    // Which pattern positions each byte passes, one bit each, for a shift-and
    // pass; a pattern longer than 64 letters is compared letter by letter.
    const std::size_t m = pattern_.size();
    if (m == 0 || m > 64) {
        return;
    }
    passes_.assign(256, 0);
    std::string run;
    std::size_t runAt = 0;
    for (std::size_t k = 0; k < m; ++k) {
        int passing = 0;
        char only = 0;
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(static_cast<unsigned char>(byte));
            if (iupacPasses(pattern_[k], c, nonBases_)) {
                passes_[static_cast<std::size_t>(byte)] |= std::uint64_t{1} << k;
                ++passing;
                only = c;
            }
        }
        if (passing != 1) {
            run.clear();
            continue;
        }
        if (run.empty()) {
            runAt = k;
        }
        run.push_back(only);
        if (run.size() > exactRun_.size()) {
            exactRun_ = run;
            exactRunAt_ = runAt;
        }
    }
    // Shorter runs stand too often to be worth looking for first.
    constexpr std::size_t shortestRunLookedFor = 3;
    if (exactRun_.size() < shortestRunLookedFor || exactRun_.size() == m) {
        exactRun_.clear();
    }
}

void IupacPattern::find(std::string_view bases, std::vector<int>& positions) const
{
    positions.clear();
    const std::size_t n = bases.size();
    const std::size_t m = pattern_.size();
    if (m == 0 || m > n) {
        findMatches(bases, pattern_, positions);
        return;
    }
    if (!exactRun_.empty()) {
        // The run's places found a vector at a time, the rest of the pattern
        // checked at each; the hits kept in place of the places, in order.
        const std::uint64_t* const passes = passes_.data();
        findMatches(bases, exactRun_, positions);
        const std::uint64_t all = m == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << m) - 1;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const std::size_t runStart = static_cast<std::size_t>(positions[i] - 1);
            if (runStart < exactRunAt_ || runStart - exactRunAt_ + m > n) {
                continue;
            }
            const std::size_t start = runStart - exactRunAt_;
            std::uint64_t passed = 0;
            for (std::size_t k = 0; k < m; ++k) {
                passed |= passes[static_cast<unsigned char>(bases[start + k])] & (std::uint64_t{1} << k);
            }
            if (passed == all) {
                positions[kept++] = static_cast<int>(start) + 1;
            }
        }
        positions.resize(kept);
        return;
    }
    if (!passes_.empty()) {
        const std::uint64_t* const passes = passes_.data();
        const std::uint64_t last = std::uint64_t{1} << (m - 1);
        std::uint64_t state = 0;
        for (std::size_t p = 0; p < n; ++p) {
            state = ((state << 1) | 1u) & passes[static_cast<unsigned char>(bases[p])];
            if ((state & last) != 0) [[unlikely]] {
                positions.push_back(static_cast<int>(p + 2 - m));
            }
        }
        return;
    }
    for (std::size_t j = 0; j + m <= n; ++j) {
        std::size_t k = 0;
        while (k < m && iupacPasses(pattern_[k], bases[j + k], nonBases_)) {
            ++k;
        }
        if (k == m) {
            positions.push_back(static_cast<int>(j) + 1);
        }
    }
}

void findIupacMatches(std::string_view bases, std::string_view pattern, std::vector<int>& positions,
                      NonBases nonBases)
{
    IupacPattern(pattern, nonBases).find(bases, positions);
}

std::string reverseComplement(std::string_view pattern, bool rna)
{
    const std::array<char, 256>& complements = rna ? util::rnaComplements : util::dnaComplements;
    std::string other(pattern.rbegin(), pattern.rend());
    for (char& c : other) {
        c = complements[static_cast<unsigned char>(c)];
    }
    return other;
}

void listMatches(const workspace::SequenceBuffer& buffer, std::string_view pattern, std::vector<int>& positions)
{
    findMatches(bufferSequence(buffer), pattern, positions);
}

std::vector<int> listMatches(const workspace::SequenceBuffer& buffer, std::string_view pattern)
{
    std::vector<int> positions;
    listMatches(buffer, pattern, positions);
    return positions;
}

void writeSequenceSearchResult(std::ostream& out, std::span<const int> positions)
{
    std::array<char, 16> line{};
    for (const int position : positions) {
        char* end = std::to_chars(line.data(), line.data() + line.size() - 2, position).ptr;
        *end++ = '\r';
        *end++ = '\n';
        out.write(line.data(), end - line.data());
    }
}

} // namespace analysis
