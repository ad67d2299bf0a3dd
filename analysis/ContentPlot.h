#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/RichScan.h"
#include "analysis/RichScanKind.h"

namespace analysis {

// Base content in sliding windows (GC, AT, purine or pyrimidine: the two
// letters of a RichScanKind), drawn as a bar plot.

inline constexpr int defaultPlotWindow = 100;
inline constexpr int defaultPlotStep = 10;

// One window: 1-based, both ends inclusive, and the share of the kind's two
// letters in it, in percent (not rounded).
struct ContentWindow {
    int start = 0;
    int end = 0;
    double percent = 0;
};

// The windows of `window` bases starting at 1, 1 + step, 1 + 2 step, ... as
// long as they lie wholly in `bases`; a gene shorter than one window gives one
// window over the whole gene; no bases, or a window or step below 1, give none.
std::vector<ContentWindow> slidingWindows(std::string_view bases, const RichScanKind& kind, int window, int step);

// What the plot calls the kind's content: "GC", "AT", "Purine", "Pyrimidine".
std::string_view contentName(const RichScanKind& kind);

// Which windows column `column` of `columns` stands for: [first, last). With
// fewer windows than columns each window spans an even share of the columns
// (column c shows window c * count / columns); with more, each column stands
// for an even share of the windows.
struct ColumnWindows {
    std::size_t first = 0;
    std::size_t last = 0;
};
ColumnWindows windowsOfColumn(std::size_t windowCount, int column, int columns);

// The height of a column's bar in eighths of a row, on a plot `plotRows` rows
// high: the mean percent of its windows, 100% filling every row, rounded.
int barEighths(const std::vector<ContentWindow>& windows, ColumnWindows which, int plotRows);

struct PlotPage {
    std::vector<std::u32string> rows;
    int plotRows = 0;      // the rows of bars, from row 1
    int firstColumn = 0;   // the column of the first bar
    int columns = 0;       // how many bars
};

// The plot in `width` by `height` cells (at least 20 by 8): a title row, the
// bars of block characters beside a percent axis (100%, 50%, 0%), the
// horizontal axis with its position marks and, when `regions` is not empty, a
// row marking with '#' every column whose windows meet a region.
PlotPage layoutPlot(const std::vector<ContentWindow>& windows, const RichScanKind& kind, int length,
                    const std::vector<RichRegion>& regions, int width, int height);

// The same plot as an SVG picture, titled with the gene's name and length: one
// bar a window, the axes with their labels as <text> elements, the regions as
// marked stretches.
void writePlotSvg(std::string_view geneName, int length, const std::vector<ContentWindow>& windows,
                  const RichScanKind& kind, int window, int step, const std::vector<RichRegion>& regions,
                  std::ostream& out);

} // namespace analysis
