#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <vector>

#include "analysis/EnzymeTable.h"
#include "workspace/SequenceBuffer.h"
#include "workspace/GeneWorkspace.h"

namespace analysis {

// The cut positions of one site in `sequence`: for every start position i from 1
// to the sequence length L, in increasing order, at which all siteLength letters
// of `site` pass against positions i .. i+siteLength-1 (positions after L read
// as blanks), the value i + cutOffset. Overlapping matches each count.
// `matcher` picks equality or the IUPAC comparison. A siteLength below 1 or
// different from site.size() finds nothing.
std::vector<int> listCutPositions(std::string_view site, std::int16_t siteLength, std::int16_t cutOffset,
                                  SiteMatcher matcher, const workspace::SequenceBuffer& sequence);

// Writes one enzyme block of CR LF lines: `label`; then per position three
// blanks and the number, or "  No restriction sites in this gene" when there is
// none; then a line holding one blank.
void writeEnzymeBlock(std::string_view label, const std::vector<int>& cutPositions, std::ostream& resultFile);

// One enzyme block for `site` in `sequence` (the command passes
// the commands' work sequence), compared letter by letter for equality.
void findExactSites(std::ostream& resultFile, std::string_view site, std::int16_t siteLength,
                    std::string_view label, std::int16_t cutOffset, const workspace::SequenceBuffer& sequence);

// The same block with the IUPAC comparison (iupacPasses).
void findAmbiguousSites(std::ostream& resultFile, std::string_view site, std::int16_t siteLength,
                        std::string_view label, std::int16_t cutOffset, const workspace::SequenceBuffer& sequence);

// The cut positions of every row of enzymeTable() in `sequence`, indexed like
// the table; each list as listCutPositions gives it. All 93 sites are searched
// in a single pass over the gene. An ambiguity letter of the gene (n, r, ...)
// passes no site letter, so no site spans it.
using CutPositionTable = std::array<std::vector<int>, enzymeCount>;
CutPositionTable findAllCutPositions(const workspace::SequenceBuffer& sequence);

// The same over bases of any length (at most INT_MAX). With
// NonBases::PassNoLetter a character that is no base (n, another ambiguity
// letter, a gap) passes no site letter, so no site spans it.
CutPositionTable findAllCutPositions(std::string_view bases, NonBases nonBases = NonBases::AsInGene);

// The same by a loop of one's choice: the portable one, one word of sites at
// a time, or the AVX2 or AVX-512 one, four or eight words at a time, where
// siteLoopAvailable says the processor has it. The one-argument form takes
// the widest there is; the others are what it is checked against.
enum class SiteLoop { Portable, Avx2, Avx512 };
bool siteLoopAvailable(SiteLoop loop);
CutPositionTable findAllCutPositions(std::string_view bases, NonBases nonBases, SiteLoop loop);

// The same over a gene of either topology. On a circular gene of length L a
// site may also run over the origin: every start from 1 to L is tried against
// the bases read round the circle, and a cut that falls beyond L is reported
// at its position counted again from 1 (each list in increasing order). A site
// longer than the gene is not found on a circle.
CutPositionTable findAllCutPositions(std::string_view bases, NonBases nonBases, workspace::Topology topology);

// The whole restriction map: the 93 enzyme blocks in table order, with no
// heading and no closing line. Stream errors are left in the stream's state
// for the caller to check.
// Returns how many rows found a site and how many sites all rows found.
struct RestrictionMapCounts {
    std::size_t enzymesThatCut = 0;
    std::size_t sites = 0;
};
RestrictionMapCounts writeRestrictionMap(const workspace::SequenceBuffer& sequence, std::ostream& resultFile,
                                         workspace::Topology topology = workspace::Topology::Linear);

} // namespace analysis
