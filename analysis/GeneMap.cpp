/*
 * Draws a gene as one page of text or as an SVG picture. Both drawings take their horizontal
 * places from mapColumn, their scale from scaleMarks and their title from titleOf, and both leave
 * the stacking of names and features to stackLabels, whose result is read by the index of the
 * label passed in. The text page is built in two passes: levels are settled first, because they
 * decide how many rows exist, and only then are the rows filled from top to bottom. The SVG works
 * in pixels and likewise settles its levels first, since its height stands in the opening tag.
 */
#include "analysis/GeneMap.h"

#include <algorithm>
#include <cstdio>

namespace analysis {

namespace {

// Below these sizes layoutMap gives up. The width keeps the clamp of the scale numbers valid, as
// an int has at most 10 digits, and at 8 rows with one feature row there are still 8 - 5 - 1 = 2
// name levels.
constexpr int minColumns = 20;
constexpr int minRows = 8;

// Writes over what the row holds and pads with spaces when the text starts beyond its end: "|" at
// column 4 of "ab" gives "ab  |". A negative column counts as 0.
void putText(std::string& row, int column, std::string_view text)
{
    const auto at = static_cast<std::size_t>(std::max(column, 0));
    if (row.size() < at + text.size()) {
        row.resize(at + text.size(), ' ');
    }
    row.replace(at, text.size(), text);
}

// The text is plain, so the SVG writer has to escape it before use.
std::string titleOf(const GeneSketch& gene)
{
    std::string title = gene.name.empty() ? std::string("gene") : gene.name;
    const std::size_t length = gene.bases.size();
    title += ", " + std::to_string(length) + (length == 1 ? " base" : " bases");
    if (gene.circular) {
        title += ", circular";
    }
    return title;
}

// The arrows of the features on a line of `columns` cells: each a bar with its label after it.
struct PlacedArrow {
    std::string text;
    int column = 0;
    int level = 0;
};

// The result can be shorter than gene.features, since spans that are reversed or start outside the
// gene are skipped; its indexes match starts and widths, not the features.
template <class ColumnOf>
std::vector<PlacedArrow> placeArrows(const GeneSketch& gene, int columns, int maxLevels, ColumnOf columnOf)
{
    std::vector<PlacedArrow> arrows;
    std::vector<int> starts;
    std::vector<int> widths;
    const int length = static_cast<int>(gene.bases.size());
    for (const FeatureSpan& f : gene.features) {
        if (f.start < 1 || f.start > f.end || f.start > length) {
            continue;
        }
        const int from = columnOf(f.start);
        // An end beyond the gene is cut to the last base. As start is at most end and mapColumn
        // never decreases, the bar has at least one cell; columns 3 to 7 give "====>".
        const int to = columnOf(std::min(f.end, length));
        std::string bar(static_cast<std::size_t>(to - from + 1), '=');
        if (f.reverse) {
            bar.front() = '<';
        } else {
            bar.back() = '>';
        }
        arrows.push_back({bar + " " + f.label, from, 0});
        starts.push_back(from);
        widths.push_back(static_cast<int>(arrows.back().text.size()));
    }
    const std::vector<PlacedLabel> placed = stackLabels(starts, widths, columns, maxLevels);
    for (std::size_t i = 0; i < arrows.size(); ++i) {
        // Only the level is taken from the placement. The arrow keeps its own column, so the bar
        // stays under its bases.
        arrows[i].level = placed[i].level;
        // A label pushed left would leave its bar: keep the bar and cut the label instead.
        arrows[i].text.resize(std::min<std::size_t>(arrows[i].text.size(),
                                                    static_cast<std::size_t>(std::max(columns - arrows[i].column, 0))));
    }
    return arrows;
}

} // namespace

// Scales the 0-based position by (columns - 1) / (length - 1) and rounds down: base 50 of 100 on
// 80 columns is 49 * 79 / 99 = 39, and base 100 is 79. Positions outside the gene are clamped to
// its ends, and a length or width of 1 or less gives 0, which also avoids dividing by zero.
int mapColumn(int position, int length, int columns)
{
    if (length <= 1 || columns <= 1) {
        return 0;
    }
    // The product is taken in long long because position times columns can exceed an int on a long
    // gene.
    const long long p = std::clamp(position, 1, length) - 1;
    return static_cast<int>(p * (columns - 1) / (length - 1));
}

std::vector<int> scaleMarks(int length, int maxMarks)
{
    std::vector<int> marks;
    if (length < 1) {
        return marks;
    }
    marks.push_back(1);
    if (maxMarks < 2 || length == 1) {
        return marks;
    }
    int step = 1;
    for (long long power = 1; power <= 1'000'000'000LL; power *= 10) {
        bool found = false;
        for (const int f : {1, 2, 5}) {
            // Multiples of the step, plus 1 and the length, make at most length / step + 2 marks,
            // hence the strict comparison. For length 1000 and maxMarks 10, step 100 gives 11 and
            // fails, while 200 gives 6 and is taken: 1, 200, 400, 600, 800, 1000.
            if (length / (power * f) + 1 < maxMarks) {
                step = static_cast<int>(power * f);
                found = true;
                break;
            }
        }
        if (found) {
            break;
        }
    }
    // Stops short of the length, which is added once afterwards, and skips 1 when the step is 1,
    // so no mark appears twice.
    for (int p = step; p < length; p += step) {
        if (p > 1) {
            marks.push_back(p);
        }
    }
    marks.push_back(length);
    return marks;
}

// Order matters here: features are stacked first, names get the rows that remain, and the page is
// then filled downwards. Name rows must exist before the sites are walked, because each name is
// written straight into its row.
MapPage layoutMap(const GeneSketch& gene, int columns, int rows)
{
    MapPage page;
    const int length = static_cast<int>(gene.bases.size());
    if (columns < minColumns || rows < minRows) {
        return page;
    }
    auto columnOf = [&](int position) { return mapColumn(position, length, columns); };

    // Features first, so the names get what room is left.
    const int featureLevels = gene.features.empty() ? 0 : std::min<int>(static_cast<int>(gene.features.size()), (rows - 6) / 3 + 1);
    const std::vector<PlacedArrow> arrows = placeArrows(gene, columns, featureLevels, columnOf);
    int usedFeatureLevels = 0;
    for (const PlacedArrow& a : arrows) {
        // An arrow without room has level -1 and so adds nothing to the count.
        usedFeatureLevels = std::max(usedFeatureLevels, a.level + 1);
    }
    // title, ticks, line, scale, the features, and one row kept for names without room
    const int nameLevels = std::max(1, rows - 5 - usedFeatureLevels);

    std::vector<int> tickColumns;
    std::vector<int> widths;
    for (const SiteMark& s : gene.sites) {
        tickColumns.push_back(columnOf(s.position));
        widths.push_back(static_cast<int>(s.name.size()));
    }
    const std::vector<PlacedLabel> placed = stackLabels(tickColumns, widths, columns, nameLevels);
    int usedNameLevels = 0;
    for (const PlacedLabel& p : placed) {
        usedNameLevels = std::max(usedNameLevels, p.level + 1);
    }

    page.rows.push_back(titleOf(gene).substr(0, static_cast<std::size_t>(columns)));
    const int firstNameRow = 1;
    for (int i = 0; i < usedNameLevels; ++i) {
        page.rows.emplace_back();
    }
    std::string ticks;
    std::vector<std::string> noRoom;
    for (std::size_t i = 0; i < gene.sites.size(); ++i) {
        // The tick stays at the column of the site even when its name was moved aside; labelRow
        // remains -1 unless a level was found.
        MapSite site{gene.sites[i].position, gene.sites[i].name, tickColumns[i], placed[i].column, -1};
        putText(ticks, site.column, "|");
        if (placed[i].level >= 0) {
            // Levels count upwards from the line while rows count downwards. With 3 levels in use,
            // level 0 lands on row 3, just above the ticks, and level 2 on row 1.
            site.labelRow = firstNameRow + (usedNameLevels - 1 - placed[i].level);
            putText(page.rows[static_cast<std::size_t>(site.labelRow)], site.labelColumn, site.name);
        } else {
            noRoom.push_back(site.name + " " + std::to_string(site.position));
        }
        page.sites.push_back(std::move(site));
    }
    page.rows.push_back(ticks);

    std::string line(static_cast<std::size_t>(columns), '-');
    std::string scale;
    // One mark per 8 columns at most, so 80 columns allow 10.
    const std::vector<int> marks = scaleMarks(length, columns / 8);
    int scaleFree = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const int column = columnOf(marks[i]);
        // The '+' is set before the number is placed, so a mark whose number is left out still
        // shows on the line.
        line[static_cast<std::size_t>(column)] = '+';
        const std::string number = std::to_string(marks[i]);
        // The last number ends at its mark instead of starting there, since it would otherwise run
        // off the page.
        int at = i + 1 == marks.size() ? column - static_cast<int>(number.size()) + 1 : column;
        at = std::clamp(at, 0, columns - static_cast<int>(number.size()));
        // The last mark (the length) always shows; an earlier one too close to the next is left out.
        const bool last = i + 1 == marks.size();
        if (at >= scaleFree) {
            if (!last && i + 2 == marks.size()) {
                // On 80 columns with length 1010, the number 1010 starts at 76. Mark 1000 is
                // clamped to 76 as well, so it is skipped, and scaleFree stays where it was for
                // the length.
                const int lengthAt = columns - static_cast<int>(std::to_string(marks.back()).size());
                if (at + static_cast<int>(number.size()) >= lengthAt) {
                    continue;
                }
            }
            putText(scale, at, number);
            // The extra 1 keeps a blank between neighbouring numbers.
            scaleFree = at + static_cast<int>(number.size()) + 1;
        }
    }
    if (gene.circular && length > 0) {
        // Has to follow the loop over the marks, which puts a '+' in this cell for position 1.
        line[0] = 'o';
    }
    // Taken just before the line is added, so the size is the index it will get.
    page.lineRow = static_cast<int>(page.rows.size());
    page.rows.push_back(line);
    page.rows.push_back(scale);

    std::vector<std::string> featureRows(static_cast<std::size_t>(usedFeatureLevels));
    for (const PlacedArrow& a : arrows) {
        // featureRows has no row for a level of -1, so such an arrow is left off.
        if (a.level >= 0) {
            putText(featureRows[static_cast<std::size_t>(a.level)], a.column, a.text);
        }
    }
    for (std::string& r : featureRows) {
        page.rows.push_back(std::move(r));
    }
    if (!noRoom.empty()) {
        std::string list = "No room for: ";
        for (std::size_t i = 0; i < noRoom.size(); ++i) {
            list += (i == 0 ? "" : ", ") + noRoom[i];
        }
        if (static_cast<int>(list.size()) > columns) {
            // Three cells are given up for the dots, which makes the list exactly as wide as the
            // page.
            list.resize(static_cast<std::size_t>(columns - 3));
            list += "...";
        }
        page.rows.push_back(list);
    }
    for (std::string& r : page.rows) {
        if (static_cast<int>(r.size()) > columns) {
            r.resize(static_cast<std::size_t>(columns));
        }
    }
    return page;
}

// Goes through the text once, so the entities it writes are not escaped again, but a second call
// would turn "&lt;" into "&amp;lt;". Apostrophes pass unchanged, so an attribute holding the
// result needs double quotes.
std::string xmlEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

void writeMapSvg(const GeneSketch& gene, std::ostream& out)
{
    constexpr int width = 1000;
    constexpr int margin = 40;
    constexpr int labelHeight = 14;
    constexpr int charWidth = 8;  // a 12px monospace letter with room to spare
    const int length = static_cast<int>(gene.bases.size());
    const int span = width - 2 * margin;
    // The 920 pixels of the span have 921 positions, which puts base 1 at x = 40 and the last base
    // at 960, the two ends of the drawn line.
    auto xOf = [&](int position) { return margin + mapColumn(position, length, span + 1); };

    std::vector<int> xs;
    std::vector<int> widths;
    for (const SiteMark& s : gene.sites) {
        xs.push_back(xOf(s.position));
        widths.push_back(static_cast<int>(s.name.size()) * charWidth);
    }
    const std::vector<PlacedLabel> placed = stackLabels(xs, widths, width - 4, 0);
    int levels = 0;
    for (const PlacedLabel& p : placed) {
        levels = std::max(levels, p.level + 1);
    }
    std::vector<int> fxs;
    std::vector<int> fwidths;
    for (const FeatureSpan& f : gene.features) {
        const int from = xOf(f.start);
        const int to = xOf(std::min(f.end, length));
        fxs.push_back(from);
        // A feature takes the wider of its bar and its label, which is drawn below the bar, plus 4
        // pixels of gap.
        fwidths.push_back(std::max(to - from, static_cast<int>(f.label.size()) * charWidth) + 4);
    }
    const std::vector<PlacedLabel> fplaced = stackLabels(fxs, fwidths, 0, 0);
    int flevels = 0;
    for (const PlacedLabel& p : fplaced) {
        flevels = std::max(flevels, p.level + 1);
    }

    const int titleY = 28;
    // Each name level pushes the line down 14 pixels: 2 levels give 28 + 30 + 28 + 16 = 102. One
    // feature level then makes the height 102 + 40 + 26 + 20 = 188.
    const int lineY = titleY + 30 + levels * labelHeight + 16;
    const int height = lineY + 40 + flevels * 26 + 20;
    const std::string title = xmlEscaped(titleOf(gene));

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height << "\">\n"
        << "<title>" << title << "</title>\n"
        << "<rect x=\"0\" y=\"0\" width=\"" << width << "\" height=\"" << height << "\" fill=\"white\"/>\n"
        << "<text x=\"" << margin << "\" y=\"" << titleY
        << "\" font-family=\"sans-serif\" font-size=\"18\" font-weight=\"bold\" fill=\"black\">" << title
        << "</text>\n";
    out << "<line x1=\"" << margin << "\" y1=\"" << lineY << "\" x2=\"" << margin + span << "\" y2=\"" << lineY
        << "\" stroke=\"black\" stroke-width=\"3\"/>\n";
    // Drawn after the line so that the white disc covers its end.
    if (gene.circular && length > 0) {
        out << "<circle cx=\"" << margin << "\" cy=\"" << lineY << "\" r=\"6\" fill=\"white\" stroke=\"black\" "
            << "stroke-width=\"2\"/>\n<text x=\"" << margin << "\" y=\"" << lineY - 10
            << "\" font-family=\"sans-serif\" font-size=\"11\" text-anchor=\"middle\" fill=\"black\">origin</text>\n";
    }
    out << "<g font-family=\"sans-serif\" font-size=\"11\" fill=\"black\" text-anchor=\"middle\">\n";
    for (const int mark : scaleMarks(length, 12)) {
        const int x = xOf(mark);
        out << "<line x1=\"" << x << "\" y1=\"" << lineY << "\" x2=\"" << x << "\" y2=\"" << lineY + 6
            << "\" stroke=\"black\"/><text x=\"" << x << "\" y=\"" << lineY + 20 << "\">" << mark << "</text>\n";
    }
    out << "</g>\n<g font-family=\"monospace\" font-size=\"12\" fill=\"#a01010\">\n";
    for (std::size_t i = 0; i < gene.sites.size(); ++i) {
        const int x = xs[i];
        const int labelY = lineY - 16 - placed[i].level * labelHeight;
        out << "<line x1=\"" << x << "\" y1=\"" << lineY - 8 << "\" x2=\"" << x << "\" y2=\"" << lineY
            << "\" stroke=\"#a01010\"/>";
        // A name that was moved aside gets a slanted line back to its tick.
        if (placed[i].column != x) {
            out << "<line x1=\"" << x << "\" y1=\"" << lineY - 8 << "\" x2=\"" << placed[i].column << "\" y2=\""
                << labelY + 2 << "\" stroke=\"#c08080\"/>";
        }
        out << "<text x=\"" << placed[i].column << "\" y=\"" << labelY << "\">" << xmlEscaped(gene.sites[i].name)
            << "</text>\n";
    }
    out << "</g>\n<g font-family=\"sans-serif\" font-size=\"11\" fill=\"black\">\n";
    for (std::size_t i = 0; i < gene.features.size(); ++i) {
        const FeatureSpan& f = gene.features[i];
        const int from = xOf(f.start);
        // Even the shortest feature is 2 pixels wide, and the tip below shrinks with it so that it
        // never reaches past the other end.
        const int to = std::max(from + 2, xOf(std::min(f.end, length)));
        const int y = lineY + 34 + fplaced[i].level * 26;
        const int tip = std::min(8, to - from);
        // Both branches leave the points attribute open; the quote that closes it is written after
        // them.
        if (f.reverse) {
            out << "<polygon points=\"" << from << ',' << y << ' ' << from + tip << ',' << y - 6 << ' ' << to << ','
                << y - 6 << ' ' << to << ',' << y + 6 << ' ' << from + tip << ',' << y + 6;
        } else {
            out << "<polygon points=\"" << from << ',' << y - 6 << ' ' << to - tip << ',' << y - 6 << ' ' << to
                << ',' << y << ' ' << to - tip << ',' << y + 6 << ' ' << from << ',' << y + 6;
        }
        out << "\" fill=\"#4a78b8\"/><text x=\"" << from << "\" y=\"" << y + 18 << "\">" << xmlEscaped(f.label)
            << "</text>\n";
    }
    out << "</g>\n</svg>\n";
}

} // namespace analysis
