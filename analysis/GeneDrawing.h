#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/RestrictionMap.h"
#include "workspace/GeneWorkspace.h"

namespace analysis {

// What the pictures of a gene (the sequence view, the map, the plots and their
// SVG) are drawn from. Nothing here knows a terminal; every routine is a pure
// function of its inputs.

// A stretch of the gene to draw as a bar or an arrow: 1-based, both ends
// inclusive, start <= end. `reverse` is a feature on the other strand (its
// arrow points left).
struct FeatureSpan {
    int start = 0;
    int end = 0;
    bool reverse = false;
    std::string label;
};

// One cut site to draw: `position` is the first base after the cut (as the
// restriction map reports it), `name` the enzyme's name.
struct SiteMark {
    int position = 0;
    std::string name;
    friend bool operator==(const SiteMark&, const SiteMark&) = default;
};

// A gene as the pictures see it.
struct GeneSketch {
    std::string name;          // shown in titles; may be empty
    std::string_view bases;    // the sequence, position 1 first
    bool circular = false;     // the origin is marked
    std::vector<FeatureSpan> features;
    std::vector<SiteMark> sites;
};

// The gene of a slot as the pictures see it, without sites: the FASTA name,
// "Raw Data gene", or the name at the start of the GenBank LOCUS field (the
// kind's name and " gene" when there is none); for a GenBank gene read from a
// record, its topology and the features of its FEATURES table (labelled as
// genefiles::readFeatureTable labels them). `bases` views the slot's buffer,
// which must outlive the sketch.
GeneSketch geneSketchOf(const workspace::GeneWorkspace& genes, workspace::GeneKind kind);

// The enzyme's name: its table label up to " --" ("EcoRI" of "EcoRI --   G^AATTC").
std::string_view enzymeName(const EnzymeEntry& enzyme);

// The rows of enzymeTable() (indices) that cut `cuts` exactly once, in table order.
std::vector<std::size_t> uniqueCutters(const CutPositionTable& cuts);

// What the user typed to choose enzymes, read: "unique" (or nothing) for the
// unique cutters, "all" for every row that cuts, else names separated by
// blanks or commas, compared without regard to case. Returns the rows chosen,
// in table order; `unknown` receives the names that match no enzyme.
std::vector<std::size_t> chooseEnzymes(std::string_view typed, const CutPositionTable& cuts,
                                       std::vector<std::string>& unknown);

// The cut sites of the chosen rows, ordered by position, then by table order.
std::vector<SiteMark> siteMarks(const CutPositionTable& cuts, std::span<const std::size_t> chosen);

// A label of `width` cells wanted at column `column`, placed in a stack of
// levels so that labels on one level keep one blank between them.
struct PlacedLabel {
    int column = 0;  // where it starts (moved left when it would pass `limit`)
    int level = 0;   // 0 is the level next to what it names
};

// Places labels in the order given, each on the lowest level where it fits
// without touching a label already there; a label that would pass column
// `limit` (exclusive) starts further left. At most `maxLevels` levels (0 for
// no limit): a label that finds no room gets level -1.
std::vector<PlacedLabel> stackLabels(std::span<const int> columns, std::span<const int> widths, int limit,
                                     int maxLevels);

} // namespace analysis
