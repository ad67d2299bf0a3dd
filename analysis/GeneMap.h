#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "analysis/GeneDrawing.h"

namespace analysis {

// The whole gene drawn on one page of text: a scaled line (its origin marked
// on a circular gene), the sites with their names above it, placed so that no
// two names touch, and the features as arrows beneath it.

// The column (0 .. columns-1) of base `position` (1 .. length) on a line of
// `columns` cells: position 1 at column 0, the last base at the last column.
int mapColumn(int position, int length, int columns);

struct MapSite {
    int position = 0;
    std::string name;
    int column = 0;       // where its tick is
    int labelColumn = 0;  // where its name starts
    int labelRow = -1;    // the row of its name, -1 when no room was left for it
};

struct MapPage {
    std::vector<std::string> rows;  // ASCII, each at most `columns` long
    int lineRow = 0;                // the row of the scaled line
    std::vector<MapSite> sites;     // in the order of gene.sites
};

// The map of `gene` in `columns` by `rows` cells (at least 20 by 8 are
// needed; less gives an empty page). From the top: the name rows, stacked with
// the lowest level nearest the line (as many levels as the page leaves room
// for), a row of '|' at the sites, the line ('-' with '+' at the scale's
// marks, 'o' at the origin of a circular gene), the scale's numbers, and the
// features' arrows ("=====>" on the given strand, "<=====" on the other) with
// their labels. Names that found no room are listed on the last row after
// "No room for: ".
MapPage layoutMap(const GeneSketch& gene, int columns, int rows);

// The same map as an SVG picture: self-contained (no script, no outside
// reference), text in font families only, titled with the gene's name and its
// length. Every site's name and every scale number is a <text> element.
void writeMapSvg(const GeneSketch& gene, std::ostream& out);

// `text` with &, <, > and " written as XML entities.
std::string xmlEscaped(std::string_view text);

// The positions marked on a scale of `length` bases: 1, then every multiple of
// a round step (1, 2 or 5 times a power of ten) chosen so that at most
// `maxMarks` marks are made, and the length itself.
std::vector<int> scaleMarks(int length, int maxMarks);

} // namespace analysis
