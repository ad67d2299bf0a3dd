#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/GeneDrawing.h"

namespace analysis {

// The numbered sequence view: 60 bases a line in groups of 10, each line
// headed by the position of its first base, the cut sites drawn above the
// bases with the enzymes' names, the complementary strand beneath when asked,
// and the features as bars with their labels beneath that.
inline constexpr int basesPerLine = 60;
inline constexpr int basesPerGroup = 10;
inline constexpr int positionWidth = 5;  // 14000 has five digits
// The widest row: the position, a blank, 60 bases and the 5 blanks between groups.
inline constexpr int sequenceRowWidth = positionWidth + 1 + basesPerLine + basesPerLine / basesPerGroup - 1;

// The column of a row (0 is its first cell) at which the base `offset`
// (0..59) of its line stands.
constexpr int baseColumn(int offset)
{
    return positionWidth + 1 + offset + offset / basesPerGroup;
}

enum class ViewRowKind : std::uint8_t { Origin, SiteNames, SiteTicks, Bases, Complement, Feature, Gap };

// One row of the view. `firstBase` is the 1-based position of the first base
// of the line the row belongs to.
struct ViewRow {
    ViewRowKind kind = ViewRowKind::Gap;
    int firstBase = 1;
    std::string text;  // ASCII only
};

// Every row of the view of `gene`, top to bottom: per line of bases its site
// names (stacked so that none touches another; each starts above the base
// after the cut), a row of '|' over those bases, the bases, the complementary
// strand when `complement` is set, a row per level of feature bars ('=' over
// the feature's bases, '>' or '<' at its end on its strand, its label in the
// middle of a bar long enough for it, else after the bar),
// and an empty row. A circular gene starts with a row marking its origin.
std::vector<ViewRow> sequenceViewRows(const GeneSketch& gene, bool complement);

// The complementary base (a-t, c-g, u gives a) or IUPAC letter (r-y, k-m,
// b-v, d-h; s, w and n are their own); any other character stays.
char complementBase(char base);

} // namespace analysis
