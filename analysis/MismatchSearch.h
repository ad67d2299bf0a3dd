#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/EnzymeTable.h"

namespace analysis {

// The most letters of a pattern that a search may let differ: as many as the
// longest pattern has.
inline constexpr int maxMismatches = 128;

// One place where a pattern stands with at most the mismatches allowed:
// `start` is 1-based, `mismatches` the letters of the pattern that do not
// pass the bases they stand on.
struct PatternHit {
    int start;
    int mismatches;

    friend bool operator==(const PatternHit&, const PatternHit&) = default;
};

// A pattern made ready for a search that lets up to `allowed` of its letters
// differ from the bases beneath them. Only substitutions count: no base is
// left out or put in, so a hit is always as long as the pattern (as fuzznuc
// -pmismatch counts). A letter passes a base as findMatches compares (equal
// characters), or with `iupac` as findIupacMatches compares (r for a or g, n
// for any base, ...) under `nonBases`. An `allowed` below 0 counts as 0.
class MismatchPattern {
public:
    MismatchPattern(std::string_view pattern, int allowed, bool iupac, NonBases nonBases = NonBases::AsInGene);

    // Appends to `hits` (cleared first) every start j from 1 to
    // bases.size() - size() + 1 at which at most `allowed` letters differ,
    // with their count, in ascending order, overlaps included. The empty
    // pattern stands at every position 1..bases.size() with none; a pattern
    // longer than `bases` stands nowhere.
    void find(std::string_view bases, std::vector<PatternHit>& hits) const;

    // Whether the pattern's letter at `index` (0-based) passes `base`.
    bool passes(std::size_t index, char base) const;

    std::size_t size() const { return pattern_.size(); }
    std::string_view text() const { return pattern_; }
    int allowed() const { return allowed_; }

private:
    std::string pattern_;
    int allowed_;
    bool iupac_;
    NonBases nonBases_;
    // For a pattern of 1 to 64 letters: which letters each byte passes, one bit each.
    std::vector<std::uint64_t> passes_;
};

} // namespace analysis
