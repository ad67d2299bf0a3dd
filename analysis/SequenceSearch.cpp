#include "analysis/SequenceSearch.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace analysis {

std::string_view searchPattern(std::string_view confirmedText)
{
    const std::size_t blank = confirmedText.find(' ');
    std::string_view pattern = confirmedText.substr(0, blank);
    return pattern.substr(0, maxPatternLength);
}

namespace {

#if defined(__SSE2__)
// Whether the pattern's characters from index `from` up to the one before the
// last stand at `at` + from on (the caller knows the last one, or from is 0 and
// the last is compared too). A plain loop: the tails are short and a library
// call per candidate costs more.
bool sameTail(const char* at, std::string_view pattern, std::size_t from)
{
    const std::size_t end = from == 0 ? pattern.size() : pattern.size() - 1;
    for (std::size_t k = from; k < end; ++k) {
        if (at[k] != pattern[k]) {
            return false;
        }
    }
    return true;
}
#endif

} // namespace

void findMatches(std::string_view bases, std::string_view pattern, std::vector<int>& positions)
{
    positions.clear();
    const std::size_t n = bases.size();
    const std::size_t m = pattern.size();
    if (m == 0) {
        for (std::size_t j = 1; j <= n; ++j) {
            positions.push_back(static_cast<int>(j));
        }
        return;
    }
    if (m > n) {
        return;
    }
    const char* const begin = bases.data();
    const char* const last = begin + (n - m); // the last start at which the pattern fits
    const char* p = begin;
    if (m == 1) {
        const char c = pattern[0];
        while (p <= last) {
            const void* hit = std::memchr(p, c, static_cast<std::size_t>(last - p) + 1);
            if (hit == nullptr) {
                break;
            }
            p = static_cast<const char*>(hit);
            positions.push_back(static_cast<int>(p - begin) + 1);
            ++p;
        }
        return;
    }
#if defined(__SSE2__)
    // Sixteen start positions at a time: a start is a candidate when four of
    // the pattern's characters (the first three and the last) stand there; in
    // four-letter text that leaves about one start in 256 to compare in full.
    // No load reaches past the sequence.
    const std::size_t starts = n - m + 1;
    const std::size_t third = m >= 3 ? 2 : 1;
    const __m128i c0 = _mm_set1_epi8(pattern[0]);
    const __m128i c1 = _mm_set1_epi8(pattern[1]);
    const __m128i c2 = _mm_set1_epi8(pattern[third]);
    const __m128i cLast = _mm_set1_epi8(pattern[m - 1]);
    auto at = [](const char* text, const __m128i c) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)), c);
    };
    auto candidates = [&](std::size_t window) {
        const char* s = begin + window;
        const __m128i hit = _mm_and_si128(_mm_and_si128(at(s, c0), at(s + 1, c1)),
                                          _mm_and_si128(at(s + third, c2), at(s + m - 1, cLast)));
        return static_cast<unsigned>(_mm_movemask_epi8(hit));
    };
    auto confirm = [&](std::size_t window, unsigned mask) {
        while (mask != 0) {
            const std::size_t j = window + static_cast<std::size_t>(std::countr_zero(mask));
            if (m <= 4 || sameTail(begin + j, pattern, 3)) {
                positions.push_back(static_cast<int>(j) + 1);
            }
            mask &= mask - 1;
        }
    };
    if (starts < 16) {
        for (std::size_t j = 0; j < starts; ++j) {
            if (sameTail(begin + j, pattern, 0)) {
                positions.push_back(static_cast<int>(j) + 1);
            }
        }
        return;
    }
    std::size_t i = 0;
    for (; i + 16 <= starts; i += 16) {
        confirm(i, candidates(i));
    }
    if (i < starts) {
        // The last starts: one more window, ending at the last start, without
        // the starts already tried.
        const std::size_t window = starts - 16;
        confirm(window, candidates(window) & ~((1u << (i - window)) - 1));
    }
#else
    // Restarting one past each hit keeps overlapping occurrences.
    const char* const end = begin + n;
    while (p <= last) {
        const void* hit = memmem(p, static_cast<std::size_t>(end - p), pattern.data(), m);
        if (hit == nullptr) {
            break;
        }
        p = static_cast<const char*>(hit);
        positions.push_back(static_cast<int>(p - begin) + 1);
        ++p;
    }
#endif
}

std::string_view bufferSequence(const workspace::SequenceBuffer& buffer)
{
    const char* cells = buffer.data();
    const void* blank = std::memchr(cells, ' ', workspace::SequenceBuffer::capacity);
    const std::size_t length = blank == nullptr ? static_cast<std::size_t>(workspace::SequenceBuffer::capacity)
                                                : static_cast<std::size_t>(static_cast<const char*>(blank) - cells);
    return {cells, length};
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
