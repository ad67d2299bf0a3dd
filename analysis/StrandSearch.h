#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "workspace/GeneWorkspace.h"

namespace analysis {

// Which strands a search reads: the given one, the other one (the pattern's
// reverse complement on the given strand), or both.
enum class SearchStrands : std::uint8_t { Forward, Reverse, Both };

// One hit of a search over one or both strands, in positions of the given
// (forward) strand: `start` is its lowest base and `end` its highest (1-based,
// both counted); `strand` is '+' for the pattern on the given strand and '-'
// for it on the other one. On a circular gene of length L a hit over the
// origin has an end beyond L (its last base is end - L).
struct StrandHit {
    int start;
    int end;
    char strand;

    friend bool operator==(const StrandHit&, const StrandHit&) = default;
};

// Every hit of `pattern` in `bases` on the strands asked for, exactly as
// findMatches compares (case-sensitive, overlaps included, the empty pattern
// everywhere), in order of start, '+' before '-' at the same start: a
// palindromic pattern stands on both strands and is listed once on each.
// With `iupac` the pattern's letters are compared as findIupacMatches compares
// them. On a circular gene the pattern may also run over the origin: every
// start from 1 to L is tried against the bases read round the circle, once
// (a pattern longer than the gene is not found).
std::vector<StrandHit> findStrandMatches(std::string_view bases, std::string_view pattern, SearchStrands strands,
                                         bool iupac = false,
                                         workspace::Topology topology = workspace::Topology::Linear);

// The result file of a search over the strands: a '+' hit is one line holding
// its start, as the forward search writes it; a '-' hit is one line
// "complement(START..END)", or over the origin of a circular gene of length
// `circleLength`, "complement(join(START..L,1..END - L))". Lines end in CR LF;
// no hit writes nothing. With only '+' hits the file is that of the forward
// search. The caller checks the stream's state.
void writeStrandSearchResult(std::ostream& out, std::span<const StrandHit> hits, int circleLength = 0);

} // namespace analysis
