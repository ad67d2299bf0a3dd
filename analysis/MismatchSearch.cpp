#include "analysis/MismatchSearch.h"

#include <algorithm>
#include <array>

namespace analysis {

namespace {

constexpr std::size_t wordLetters = 64;

} // namespace

MismatchPattern::MismatchPattern(std::string_view pattern, int allowed, bool iupac, NonBases nonBases)
    : pattern_(pattern), allowed_(std::clamp(allowed, 0, maxMismatches)), iupac_(iupac), nonBases_(nonBases)
{
    const std::size_t m = pattern_.size();
    if (m == 0 || m > wordLetters) {
        return;
    }
    passes_.assign(256, 0);
    for (std::size_t k = 0; k < m; ++k) {
        for (int byte = 0; byte < 256; ++byte) {
            if (passes(k, static_cast<char>(static_cast<unsigned char>(byte)))) {
                passes_[static_cast<std::size_t>(byte)] |= std::uint64_t{1} << k;
            }
        }
    }
}

bool MismatchPattern::passes(std::size_t index, char base) const
{
    const char letter = pattern_[index];
    return iupac_ ? iupacPasses(letter, base, nonBases_) : letter == base;
}

void MismatchPattern::find(std::string_view bases, std::vector<PatternHit>& hits) const
{
    hits.clear();
    const std::size_t n = bases.size();
    const std::size_t m = pattern_.size();
    if (m == 0) {
        hits.reserve(n);
        for (std::size_t j = 1; j <= n; ++j) {
            hits.push_back({static_cast<int>(j), 0});
        }
        return;
    }
    if (m > n) {
        return;
    }
    // No hit has more mismatches than letters.
    const auto most = static_cast<std::size_t>(std::min<std::size_t>(static_cast<std::size_t>(allowed_), m));
    if (!passes_.empty()) {
        // Bit i of level d: the pattern's first i + 1 letters stand on the
        // bases ending here with at most d of them differing. A level takes
        // its own state one base on where the letter passes, and the level
        // below one base on whatever the base is.
        std::array<std::uint64_t, wordLetters + 1> levels{};
        const std::uint64_t last = std::uint64_t{1} << (m - 1);
        const std::uint64_t* const passes = passes_.data();
        for (std::size_t p = 0; p < n; ++p) {
            const std::uint64_t pass = passes[static_cast<unsigned char>(bases[p])];
            std::uint64_t below = levels[0];
            levels[0] = ((levels[0] << 1) | 1u) & pass;
            for (std::size_t d = 1; d <= most; ++d) {
                const std::uint64_t before = levels[d];
                levels[d] = (((before << 1) | 1u) & pass) | (below << 1) | 1u;
                below = before;
            }
            if ((levels[most] & last) != 0) [[unlikely]] {
                std::size_t d = 0;
                while ((levels[d] & last) == 0) {
                    ++d;
                }
                hits.push_back({static_cast<int>(p + 2 - m), static_cast<int>(d)});
            }
        }
        return;
    }
    for (std::size_t j = 0; j + m <= n; ++j) {
        std::size_t differ = 0;
        for (std::size_t k = 0; k < m && differ <= most; ++k) {
            differ += passes(k, bases[j + k]) ? 0 : 1;
        }
        if (differ <= most) {
            hits.push_back({static_cast<int>(j) + 1, static_cast<int>(differ)});
        }
    }
}

} // namespace analysis
