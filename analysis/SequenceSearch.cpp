#include "analysis/SequenceSearch.h"

#include <array>
#include <charconv>
#include <cstring>

namespace analysis {

std::string_view searchPattern(std::string_view confirmedText)
{
    const std::size_t blank = confirmedText.find(' ');
    std::string_view pattern = confirmedText.substr(0, blank);
    return pattern.substr(0, maxPatternLength);
}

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
    // glibc's memmem is a fast exact matcher for short needles; restarting one
    // past each hit keeps overlapping occurrences.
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
