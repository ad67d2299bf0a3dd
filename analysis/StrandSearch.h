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
// origin has an end beyond L (its last base is end - L). `mismatches`: the
// letters of the pattern that the hit's bases do not pass (0 for an exact hit).
struct StrandHit {
    int start;
    int end;
    char strand;
    int mismatches = 0;

    friend bool operator==(const StrandHit&, const StrandHit&) = default;
};

// Every hit of `pattern` in `bases` on the strands asked for, exactly as
// findMatches compares (case-sensitive, overlaps included, the empty pattern
// everywhere), in order of start, '+' before '-' at the same start: a
// palindromic pattern stands on both strands and is listed once on each.
// With `iupac` the pattern's letters are compared as findIupacMatches compares
// them. On a circular gene the pattern may also run over the origin: every
// start from 1 to L is tried against the bases read round the circle, once
// (a pattern longer than the gene is not found). With `mismatches` above 0 a
// hit may have up to that many letters of the pattern differ from its bases
// (MismatchPattern), each hit with its count.
std::vector<StrandHit> findStrandMatches(std::string_view bases, std::string_view pattern, SearchStrands strands,
                                         bool iupac = false,
                                         workspace::Topology topology = workspace::Topology::Linear,
                                         int mismatches = 0);

// The pattern that the other strand is searched for: its reverse complement,
// in u where the pattern is written in RNA letters (u and no t).
std::string otherStrandPattern(std::string_view pattern);

// The result file of a search over the strands: a '+' hit is one line holding
// its start, as the forward search writes it; a '-' hit is one line
// "complement(START..END)", or over the origin of a circular gene of length
// `circleLength`, "complement(join(START..L,1..END - L))". Lines end in CR LF;
// no hit writes nothing. With only '+' hits the file is that of the forward
// search. The caller checks the stream's state.
void writeStrandSearchResult(std::ostream& out, std::span<const StrandHit> hits, int circleLength = 0);

// The result file of a search that allowed mismatches: each hit's line as
// writeStrandSearchResult writes it, then " N mismatches" (" 1 mismatch") and,
// when N > 0, ": " and each mismatch in order of position as "POS B for P",
// separated by ", ": POS the base's position on the forward strand (1 to the
// length, also over the origin), B the base read on the hit's strand and P
// the pattern's letter it stands under. `bases`, `pattern`, `iupac` and
// `circleLength` as the hits were found with. The caller checks the stream.
void writeMismatchSearchResult(std::ostream& out, std::span<const StrandHit> hits, std::string_view bases,
                               std::string_view pattern, bool iupac, int circleLength = 0);

} // namespace analysis
