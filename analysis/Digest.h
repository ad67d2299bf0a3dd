#pragma once

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/RestrictionMap.h"
#include "workspace/GeneWorkspace.h"

namespace analysis {

// One fragment of a digest: its first and last base (1-based, both counted;
// on a circle a fragment over the origin ends below its start), its length,
// and the enzymes whose cut made each end ("" for an end of a linear gene;
// "EcoRI/XmnI" when several cut at one place).
struct Fragment {
    int start = 0;
    int end = 0;
    int length = 0;
    std::string leftEnzyme;
    std::string rightEnzyme;

    friend bool operator==(const Fragment&, const Fragment&) = default;
};

// The fragments of `bases` cut by every site of the rows `enzymes` of
// enzymeTable() (cuts as findAllCutPositions finds them for `topology`), in
// order of position. A cut is between the base before its position and the
// base at it, so a cut before base 1 of a linear gene makes no fragment; cuts
// of several enzymes at one position are one cut. A linear gene with k cuts
// gives k + 1 fragments; a circle with k cuts gives k (one cut opens it into
// one fragment of its whole length), and an uncut circle one fragment of its
// whole length with no enzyme at either end. An empty gene gives none.
std::vector<Fragment> digestFragments(std::string_view bases, std::span<const std::size_t> enzymes,
                                      workspace::Topology topology, NonBases nonBases = NonBases::AsInGene);

// The same from the cuts of `bases` already found (findAllCutPositions for
// `topology`), so that a caller who chose the enzymes by them searches once.
std::vector<Fragment> digestFragments(int length, std::span<const std::size_t> enzymes, workspace::Topology topology,
                                      const CutPositionTable& found);

// The same fragments as a gel orders them: longest first, the same length by position.
std::vector<Fragment> fragmentsByLength(std::vector<Fragment> fragments);

// The bands of NEB's 1 kb ladder, in bases, largest first.
std::span<const int> kilobaseLadder();

// A small gel as text lines (no line ends): a lane of the 1 kb ladder and a lane
// of `fragments`, bands on a log scale from 20000 bases (top) to 100 (bottom),
// each row's ladder size written beside it; a row holding several fragments
// says how many. Fragments beyond the scale stand on its top or bottom row.
std::vector<std::string> textGel(std::span<const Fragment> fragments);

// What one digest result file names: the gene, its length and topology, and
// the enzymes chosen (rows of enzymeTable()).
struct DigestHeading {
    std::string gene;
    int length = 0;
    workspace::Topology topology = workspace::Topology::Linear;
    std::vector<std::size_t> enzymes;
};

// The digest result file in CR LF lines: a heading naming the gene, its
// topology, its length and the enzymes; the fragments by position; the
// fragments by length; the gel. Returns the number of fragments. The caller
// checks the stream's state.
std::size_t writeDigest(const DigestHeading& heading, std::span<const Fragment> fragments, std::ostream& out);

// The fragments as a table of LF lines: the header "record start end length
// left_enzyme right_enzyme" (tab-separated), then one row per fragment in
// order of position, `record` in the first column; an end of a linear gene
// has "-" for its enzyme.
void writeFragmentTable(std::string_view record, std::span<const Fragment> fragments, std::ostream& out);

// writeFragmentTable in two parts, for the fragments of several records under
// one header: the header line, and the rows of one record.
void writeFragmentTableHeader(std::ostream& out);
void writeFragmentRows(std::string_view record, std::span<const Fragment> fragments, std::ostream& out);

// The enzymes that cut `cuts` once, twice and three times, each list in table order.
struct CutterSummary {
    std::vector<std::size_t> unique;
    std::vector<std::size_t> twice;
    std::vector<std::size_t> thrice;
};
CutterSummary summarizeCutters(const CutPositionTable& cuts);

// The summary in CR LF lines: "Unique cutters:", "Double cutters:" and "Triple
// cutters:", each followed by one line per enzyme (its name and its cut
// positions) or "  none", and a one-blank line after each list.
void writeCutterSummary(const CutterSummary& summary, const CutPositionTable& cuts, std::ostream& out);

} // namespace analysis
