/*
 * Measures how much of each stretch of a gene consists of two chosen letters, and draws the result
 * as a character page or as an SVG picture. slidingWindows makes the list of windows that both
 * drawings take as input, so it has to run first. layoutPlot turns windows into columns through
 * windowsOfColumn and column heights through barEighths, while writePlotSvg draws one bar per
 * window without that grouping. Both stretch the position axis from base 1 to the end of the last
 * window and can mark rich regions found elsewhere. Nothing is kept between calls.
 */
#include "analysis/ContentPlot.h"

#include <algorithm>
#include <cmath>

#include "analysis/GeneMap.h"

namespace analysis {

namespace {

// The label fills columns 0 to 3 and the vertical line column 4, so the first bar stands in column
// 5.
constexpr int axisWidth = 5;  // "100%" and the axis

// Widens each char to one code point, which is right only for ASCII text; block and line
// characters are therefore pushed separately as char32_t.
std::u32string ascii(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Overwrites cells from the column on and lengthens the row with blanks where needed, but never
// shortens it. A negative column counts as 0.
void putText(std::u32string& row, int column, std::string_view text)
{
    const auto at = static_cast<std::size_t>(std::max(column, 0));
    if (row.size() < at + text.size()) {
        row.resize(at + text.size(), U' ');
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        row[at + i] = static_cast<char32_t>(text[i]);
    }
}


} // namespace

// Works on running totals of matching letters. For "gcat" with g and c, window 2 and step 1, the
// totals are 0, 1, 2, 2, 2, so the windows 1-2, 2-3 and 3-4 hold 2, 1 and 0 matches, or 100, 50
// and 0 percent.
std::vector<ContentWindow> slidingWindows(std::string_view bases, const RichScanKind& kind, int window, int step)
{
    std::vector<ContentWindow> windows;
    const int length = static_cast<int>(bases.size());
    if (length == 0 || window < 1 || step < 1) {
        return windows;
    }
    // Counts before each position, so that every window costs two reads.
    std::vector<int> before(static_cast<std::size_t>(length) + 1, 0);
    for (int i = 0; i < length; ++i) {
        const char c = bases[static_cast<std::size_t>(i)];
        // A character that is neither letter of the kind adds nothing to the count but still takes
        // up its place in the window, and so lowers the percentage.
        before[static_cast<std::size_t>(i) + 1] = before[static_cast<std::size_t>(i)] + (c == kind.first || c == kind.second ? 1 : 0);
    }
    // A short gene shrinks the window, and the percentage below is divided by this size, not by
    // the window asked for.
    const int size = std::min(window, length);
    // Only whole windows are made, so bases at the end can be left out: 25 bases with window 10
    // and step 10 give 1-10 and 11-20, and bases 21 to 25 are in none.
    for (int start = 1; start + size - 1 <= length; start += step) {
        const int end = start + size - 1;
        const int count = before[static_cast<std::size_t>(end)] - before[static_cast<std::size_t>(start) - 1];
        windows.push_back({start, end, 100.0 * count / size});
    }
    return windows;
}

// The pair is matched in order, first letter and then second. Any pair other than the three tested
// gets the last name.
std::string_view contentName(const RichScanKind& kind)
{
    if (kind.first == 'g' && kind.second == 'c') {
        return "GC";
    }
    if (kind.first == 'a' && kind.second == 't') {
        return "AT";
    }
    if (kind.first == 'a' && kind.second == 'g') {
        return "Purine";
    }
    return "Pyrimidine";
}

// Ten windows on four columns give [0, 2), [2, 5), [5, 7) and [7, 10): each range ends where the
// next begins, so no window is lost or counted twice. Three windows on six columns give 0, 0, 1,
// 1, 2, 2. The multiplication comes before the division, or the fraction would be lost. Bad
// columns and an empty list give an empty range.
ColumnWindows windowsOfColumn(std::size_t windowCount, int column, int columns)
{
    if (columns <= 0 || column < 0 || column >= columns) {
        return {};
    }
    const auto cols = static_cast<std::size_t>(columns);
    const auto col = static_cast<std::size_t>(column);
    if (windowCount == 0) {
        return {};
    }
    if (windowCount <= cols) {
        // Fewer windows than columns: each window as wide as its share of them.
        const std::size_t i = col * windowCount / cols;
        return {i, i + 1};
    }
    return {col * windowCount / cols, (col + 1) * windowCount / cols};
}

// A mean of 50 percent on 10 rows gives 40 eighths, which is five full rows. An empty range, or
// one past the end of the list, gives no bar, which also keeps the mean from dividing by zero.
int barEighths(const std::vector<ContentWindow>& windows, ColumnWindows which, int plotRows)
{
    if (which.first >= which.last || which.last > windows.size()) {
        return 0;
    }
    double sum = 0;
    for (std::size_t i = which.first; i < which.last; ++i) {
        sum += windows[i].percent;
    }
    const double mean = sum / static_cast<double>(which.last - which.first);
    return static_cast<int>(std::lround(mean / 100.0 * plotRows * 8));
}

// Rows are pushed in their final order: title, bars, axis, scale and perhaps the region row. Bar
// cells are addressed by index, so the rows of bars have to exist before the columns are filled.
PlotPage layoutPlot(const std::vector<ContentWindow>& windows, const RichScanKind& kind, int length,
                    const std::vector<RichRegion>& regions, int width, int height)
{
    PlotPage page;
    // A page too small comes back with no rows and zero counts. Past this test there are at least
    // 4 rows of bars and, when there are windows, 15 columns.
    if (width < 20 || height < 8) {
        return page;
    }
    const bool marks = !regions.empty();
    // The three rows taken off are title, axis and scale; a region row costs one more. A height of
    // 24 leaves 21 rows of bars, or 20 with regions.
    page.plotRows = height - 3 - (marks ? 1 : 0);
    page.firstColumn = axisWidth;
    page.columns = windows.empty() ? 0 : width - axisWidth;
    std::string title = std::string(contentName(kind)) + " content, % in windows";
    if (!windows.empty()) {
        // The size is read from the first window because a short gene may have made it smaller
        // than requested. The step shows only when there are two windows to measure it from.
        title += " of " + std::to_string(windows.front().end - windows.front().start + 1);
        if (windows.size() > 1) {
            title += ", step " + std::to_string(windows[1].start - windows[0].start);
        }
    }
    page.rows.push_back(ascii(title.substr(0, static_cast<std::size_t>(width))));
    for (int r = 0; r < page.plotRows; ++r) {
        std::u32string row(static_cast<std::size_t>(axisWidth - 1), U' ');
        row.push_back(U'\u2502');
        if (r == 0) {
            putText(row, 0, "100%");
        } else if (r == page.plotRows / 2) {
            putText(row, 0, " 50%");
        }
        page.rows.push_back(row);
    }
    for (int c = 0; c < page.columns; ++c) {
        int eighths = barEighths(windows, windowsOfColumn(windows.size(), c, page.columns), page.plotRows);
        // Fills from the bottom row upwards, taking eight eighths a row. A height of 20 gives two
        // full blocks and then one of 4 eighths, since the code points after U+2580 are the lower
        // blocks of one to seven eighths in order.
        for (int r = page.plotRows - 1; r >= 0 && eighths > 0; --r, eighths -= 8) {
            const char32_t block = eighths >= 8 ? U'\u2588' : static_cast<char32_t>(U'\u2580' + eighths);
            std::u32string& row = page.rows[static_cast<std::size_t>(1 + r)];
            // A row of bars starts with only its axis cells and grows as bars reach it; the blanks
            // stand for columns whose bars end lower. Row 0 is the title, hence the 1 + r.
            row.resize(std::max(row.size(), static_cast<std::size_t>(axisWidth + c + 1)), U' ');
            row[static_cast<std::size_t>(axisWidth + c)] = block;
        }
    }
    // The axis: "  0%" and the line, then the positions under it.
    std::u32string axis = ascii("  0%");
    axis.push_back(U'\u2514');
    axis.append(static_cast<std::size_t>(std::max(page.columns, 1)), U'\u2500');
    std::u32string scale(static_cast<std::size_t>(axisWidth), U' ');
    if (!windows.empty()) {
        const int cols = page.columns;
        const int lastEnd = windows.back().end;
        // Puts position 1 in the first column and the last window's end in the last. With lastEnd
        // 1001 and 75 columns, position 501 falls in column 500 * 74 / 1000 = 37. The product is
        // taken in long long because it can exceed an int on a long gene.
        auto columnOf = [&](int position) {
            return cols <= 1 ? 0 : static_cast<int>(static_cast<long long>(position - 1) * (cols - 1) / std::max(lastEnd - 1, 1));
        };
        // The first scale column still open to a number. "100" written at column 20 moves it to
        // 24, leaving one blank between numbers.
        int free = 0;
        for (const int mark : scaleMarks(lastEnd, std::max(2, cols / 10))) {
            const int c = std::min(columnOf(mark), cols - 1);
            axis[static_cast<std::size_t>(axisWidth + c)] = U'\u252C';
            const std::string number = std::to_string(mark);
            // Centres the number under its tick, then shifts it inward where it would cross an
            // edge of the page. A number that would run into the one before is left out, but its
            // tick stays.
            int at = std::clamp(axisWidth + c - static_cast<int>(number.size()) / 2, 0, width - static_cast<int>(number.size()));
            if (at >= free) {
                putText(scale, at, number);
                free = at + static_cast<int>(number.size()) + 1;
            }
        }
    }
    (void)length;
    page.rows.push_back(axis);
    page.rows.push_back(scale);
    if (marks) {
        std::u32string row = ascii("rich");
        row.resize(static_cast<std::size_t>(axisWidth), U' ');
        for (int c = 0; c < page.columns; ++c) {
            const ColumnWindows which = windowsOfColumn(windows.size(), c, page.columns);
            bool meets = false;
            for (std::size_t i = which.first; i < which.last && !meets; ++i) {
                for (const RichRegion& region : regions) {
                    // Both intervals include their ends, so sharing one base is enough: region
                    // 95-120 meets window 91-100. The first hit settles the column.
                    if (region.start <= windows[i].end && region.finish >= windows[i].start) {
                        meets = true;
                        break;
                    }
                }
            }
            // One cell is added per column, blank or not, which keeps the marks under their bars.
            row.push_back(meets ? U'#' : U' ');
        }
        page.rows.push_back(row);
    }
    // Rows are cut to the width but not padded, so they can differ in length.
    for (std::u32string& r : page.rows) {
        if (static_cast<int>(r.size()) > width) {
            r.resize(static_cast<std::size_t>(width));
        }
    }
    return page;
}

// The window and step arguments are used only in the caption; the bars come from the windows
// alone.
void writePlotSvg(std::string_view geneName, int length, const std::vector<ContentWindow>& windows,
                  const RichScanKind& kind, int window, int step, const std::vector<RichRegion>& regions,
                  std::ostream& out)
{
    constexpr int width = 1000;
    constexpr int height = 420;
    constexpr int left = 70;
    constexpr int right = 20;
    constexpr int top = 60;
    constexpr int plotHeight = 280;
    const int plotWidth = width - left - right;
    const int bottom = top + plotHeight;
    const std::string name = geneName.empty() ? std::string("gene") : std::string(geneName);
    const std::string title = xmlEscaped(name + ", " + std::to_string(length) + (length == 1 ? " base" : " bases"));
    const std::string content(contentName(kind));
    // Without windows the axis covers the whole gene, and at least one base, so the frame and
    // scale can still be drawn.
    const int lastEnd = windows.empty() ? std::max(length, 1) : windows.back().end;
    // The plot is 910 units wide and starts at x 70. With lastEnd 1001, position 501 lies at 70 +
    // 500 * 910 / 1000 = 525. A single position would divide by zero and is put at the left edge.
    auto xOf = [&](double position) { return left + (lastEnd <= 1 ? 0.0 : (position - 1) * plotWidth / (lastEnd - 1)); };

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height << "\">\n"
        << "<title>" << title << "</title>\n"
        << "<rect x=\"0\" y=\"0\" width=\"" << width << "\" height=\"" << height << "\" fill=\"white\"/>\n"
        << "<text x=\"" << left << "\" y=\"28\" font-family=\"sans-serif\" font-size=\"18\" font-weight=\"bold\" "
        << "fill=\"black\">" << title << "</text>\n"
        << "<text x=\"" << left << "\" y=\"48\" font-family=\"sans-serif\" font-size=\"12\" fill=\"black\">"
        << xmlEscaped(content) << " content in windows of " << window << " bases, step " << step << "</text>\n";
    // Regions are written before the bars because SVG paints later elements on top. The minimum
    // width of 1 keeps a region of one base visible.
    for (const RichRegion& region : regions) {
        const double x1 = xOf(region.start);
        const double x2 = xOf(region.finish);
        out << "<rect x=\"" << x1 << "\" y=\"" << top << "\" width=\"" << std::max(1.0, x2 - x1) << "\" height=\""
            << plotHeight << "\" fill=\"#ffe9a8\"/>\n";
    }
    out << "<g fill=\"#2e7d32\">\n";
    // Windows share the width evenly, 91 of them getting 10 units each. Beyond 910 windows the
    // bars stay 1 unit wide and overlap.
    const double barWidth = windows.empty() ? 0.0 : std::max(1.0, static_cast<double>(plotWidth) / static_cast<double>(windows.size()));
    for (const ContentWindow& w : windows) {
        const double h = w.percent / 100.0 * plotHeight;
        // The bar is centred on the middle of its window. SVG's y grows downwards, so a bar of 50
        // percent is 140 high and starts at 340 - 140 = 200.
        out << "<rect x=\"" << xOf(w.start + (w.end - w.start) / 2.0) - barWidth / 2 << "\" y=\"" << bottom - h
            << "\" width=\"" << barWidth << "\" height=\"" << h << "\"/>\n";
    }
    out << "</g>\n<g stroke=\"black\" fill=\"none\">\n<line x1=\"" << left << "\" y1=\"" << top << "\" x2=\"" << left
        << "\" y2=\"" << bottom << "\"/>\n<line x1=\"" << left << "\" y1=\"" << bottom << "\" x2=\"" << left + plotWidth
        << "\" y2=\"" << bottom << "\"/>\n</g>\n";
    out << "<g font-family=\"sans-serif\" font-size=\"11\" fill=\"black\">\n";
    for (const int p : {0, 25, 50, 75, 100}) {
        const double y = bottom - p / 100.0 * plotHeight;
        out << "<line x1=\"" << left - 5 << "\" y1=\"" << y << "\" x2=\"" << left << "\" y2=\"" << y
            << "\" stroke=\"black\"/><text x=\"" << left - 8 << "\" y=\"" << y + 4 << "\" text-anchor=\"end\">" << p
            << "%</text>\n";
    }
    for (const int mark : scaleMarks(lastEnd, 12)) {
        const double x = xOf(mark);
        out << "<line x1=\"" << x << "\" y1=\"" << bottom << "\" x2=\"" << x << "\" y2=\"" << bottom + 5
            << "\" stroke=\"black\"/><text x=\"" << x << "\" y=\"" << bottom + 18 << "\" text-anchor=\"middle\">"
            << mark << "</text>\n";
    }
    out << "<text x=\"" << left + plotWidth / 2 << "\" y=\"" << bottom + 40
        << "\" text-anchor=\"middle\">Position (bases)</text>\n"
        << "<text x=\"18\" y=\"" << top + plotHeight / 2 << "\" text-anchor=\"middle\" transform=\"rotate(-90 18 "
        << top + plotHeight / 2 << ")\">" << xmlEscaped(content) << " %</text>\n";
    if (!regions.empty()) {
        out << "<text x=\"" << left + plotWidth << "\" y=\"48\" text-anchor=\"end\">shaded: " << xmlEscaped(content)
            << " rich regions</text>\n";
    }
    out << "</g>\n</svg>\n";
}

} // namespace analysis
