/*
 * Cuts a gene into fragments at the sites of chosen enzymes and writes them as a readable report
 * or a tab-separated table. digestFragments merges the cuts into one sorted list and walks it,
 * joining the last cut to the first on a circle. writeDigest takes the finished fragments and
 * prints them by position, by length and as a text gel. Enzymes are passed around as row numbers
 * of enzymeTable(), which also index the table of cut positions, so the two must keep the same
 * order.
 */
#include "analysis/Digest.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <ostream>

#include "analysis/EnzymeTable.h"
#include "analysis/GeneDrawing.h"

namespace analysis {

namespace {

// Used by the report and the cutter summary; the tab-separated table writes a plain LF instead.
constexpr std::string_view lineEnd = "\r\n";

constexpr std::array<int, 13> ladder{10000, 8000, 6000, 5000, 4000, 3500, 3000, 2500, 2000, 1500, 1000, 750, 500};

constexpr int gelRows = 24;
constexpr double gelTop = 20000;
constexpr double gelBottom = 100;

// Places a size by its logarithm, 20000 on row 0 and 100 on row 23. For 1000 bases, log 20 / log
// 200 is about 0.565, times 23 gives row 13. The clamp keeps the logarithm away from zero and the
// result a valid index for the gel's arrays.
int gelRow(int bases)
{
    const double size = std::clamp(static_cast<double>(bases), gelBottom, gelTop);
    const double down = (std::log(gelTop) - std::log(size)) / (std::log(gelTop) - std::log(gelBottom));
    return static_cast<int>(std::lround(down * (gelRows - 1)));
}

// Text wider than the column is kept whole, so a long value pushes its line out of line but loses
// no digits.
std::string rightAligned(std::string text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string leftAligned(std::string text, std::size_t width)
{
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

void writeTable(std::string_view title, std::span<const Fragment> fragments, std::ostream& out)
{
    out << title << lineEnd;
    out << "     start       end    length  left end    right end" << lineEnd;
    for (const Fragment& f : fragments) {
        std::string line = rightAligned(std::to_string(f.start), 10) + rightAligned(std::to_string(f.end), 10) +
                           rightAligned(std::to_string(f.length), 10) + "  " +
                           leftAligned(f.leftEnzyme.empty() ? "(end)" : f.leftEnzyme, 12) +
                           (f.rightEnzyme.empty() ? "(end)" : f.rightEnzyme);
        out << line << lineEnd;
    }
    out << ' ' << lineEnd;
}

// The rows are used as indexes unchecked, so each must be a valid row of enzymeTable().
std::string namesOf(std::span<const std::size_t> enzymes)
{
    std::string names;
    for (const std::size_t e : enzymes) {
        if (!names.empty()) {
            names += ", ";
        }
        names += enzymeName(enzymeTable()[e]);
    }
    return names;
}

} // namespace

std::vector<Fragment> digestFragments(std::string_view bases, std::span<const std::size_t> enzymes,
                                      workspace::Topology topology, NonBases nonBases)
{
    if (bases.empty()) {
        return {};
    }
    return digestFragments(static_cast<int>(bases.size()), enzymes, topology,
                           findAllCutPositions(bases, nonBases, topology));
}

std::vector<Fragment> digestFragments(int length, std::span<const std::size_t> enzymes, workspace::Topology topology,
                                      const CutPositionTable& found)
{
    if (length <= 0) {
        return {};
    }
    const bool circular = topology == workspace::Topology::Circular;
    // Each cut position with the names of the enzymes that cut there, in table order.
    std::map<int, std::string> cuts;
    for (const std::size_t e : enzymes) {
        // A row with no entry in the cut table is passed over as an enzyme that does not cut.
        if (e >= found.size()) {
            continue;
        }
        for (const int position : found[e]) {
            if (!circular && (position <= 1 || position > length)) {
                continue; // before the first base or after the last: nothing is cut off
            }
            std::string& names = cuts[position];
            const std::string_view name = enzymeName(enzymeTable()[e]);
            if (names.empty()) {
                // The slashes around both sides make whole names compare, so "HaeII" is not taken
                // as present in "HaeIII". An enzyme listed twice is named once.
                names = name;
            } else if (("/" + names + "/").find("/" + std::string(name) + "/") == std::string::npos) {
                names += "/" + std::string(name);
            }
        }
    }
    std::vector<Fragment> fragments;
    if (circular) {
        if (cuts.empty()) {
            fragments.push_back({1, length, length, {}, {}});
            return fragments;
        }
        // Each fragment runs from one cut to the base before the next, and the last cut is
        // followed by the first. On 100 bases cut at 20 and 70, the second span is 20 - 70 = -50,
        // plus 100 is 50, and the end is (69 + 49) % 100 + 1 = 19. A single cut has span 0, which
        // becomes the full length. The sums count on positions from 1 to length.
        for (auto at = cuts.begin(); at != cuts.end(); ++at) {
            const auto next = std::next(at) == cuts.end() ? cuts.begin() : std::next(at);
            const int start = at->first;
            int span = next->first - start;
            if (span <= 0) {
                span += length;
            }
            const int end = (start - 1 + span - 1) % length + 1;
            fragments.push_back({start, end, span, at->second, next->second});
        }
        return fragments;
    }
    int start = 1;
    std::string left;
    // Cuts at 20 and 70 in 100 bases give 1-19, 20-69 and, after the loop, 70-100, with lengths
    // 19, 50 and 31. Positions of 1 or less were dropped above, so no fragment is empty.
    for (const auto& [position, names] : cuts) {
        fragments.push_back({start, position - 1, position - start, left, names});
        start = position;
        left = names;
    }
    fragments.push_back({start, length, length - start + 1, left, {}});
    return fragments;
}

std::vector<Fragment> fragmentsByLength(std::vector<Fragment> fragments)
{
    // The sort must be stable, since fragments of equal length are to stay in order of position.
    std::stable_sort(fragments.begin(), fragments.end(),
                     [](const Fragment& a, const Fragment& b) { return a.length > b.length; });
    return fragments;
}

std::span<const int> kilobaseLadder()
{
    return ladder;
}

// Counts the fragments on each row first and then prints the rows from the top, so the order of
// the fragments does not matter.
std::vector<std::string> textGel(std::span<const Fragment> fragments)
{
    std::array<int, gelRows> bands{};
    for (const Fragment& f : fragments) {
        ++bands[static_cast<std::size_t>(gelRow(f.length))];
    }
    // Bands of the ladder that fall on one row are named together, 3500/3000.
    std::array<std::string, gelRows> ladderAt{};
    for (const int size : ladder) {
        std::string& at = ladderAt[static_cast<std::size_t>(gelRow(size))];
        at += (at.empty() ? "" : "/") + std::to_string(size);
    }
    std::vector<std::string> lines;
    lines.emplace_back("     bases  1 kb ladder  digest");
    for (std::size_t row = 0; row < gelRows; ++row) {
        const bool band = !ladderAt[row].empty();
        std::string line = rightAligned(ladderAt[row], 10);
        line += band ? "   -------  " : "            ";
        if (bands[row] > 0) {
            line += "=======";
            if (bands[row] > 1) {
                line += " x" + std::to_string(bands[row]);
            }
        }
        // Removes the blanks at the end of the line. On a row without any band the search finds
        // nothing, the sum wraps to 0 and the whole line goes; it is then written as one blank.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line.empty() ? std::string(" ") : line);
    }
    return lines;
}

std::size_t writeDigest(const DigestHeading& heading, std::span<const Fragment> fragments, std::ostream& out)
{
    const bool circular = heading.topology == workspace::Topology::Circular;
    out << "Digest of " << heading.gene << " (" << heading.length << " bases, " << (circular ? "circular" : "linear")
        << ") with " << (heading.enzymes.empty() ? std::string("no enzyme") : namesOf(heading.enzymes)) << lineEnd;
    out << std::to_string(fragments.size()) << (fragments.size() == 1 ? " fragment" : " fragments") << lineEnd;
    out << ' ' << lineEnd;
    writeTable("Fragments by position:", fragments, out);
    // Sorts a copy, so the fragments passed in keep their order by position.
    const std::vector<Fragment> byLength = fragmentsByLength({fragments.begin(), fragments.end()});
    writeTable("Fragments by length:", byLength, out);
    out << "Gel (log scale):" << lineEnd;
    for (const std::string& line : textGel(fragments)) {
        out << line << lineEnd;
    }
    out << ' ' << lineEnd;
    return fragments.size();
}

void writeFragmentTable(std::string_view record, std::span<const Fragment> fragments, std::ostream& out)
{
    writeFragmentTableHeader(out);
    writeFragmentRows(record, fragments, out);
}

void writeFragmentTableHeader(std::ostream& out)
{
    out << "record\tstart\tend\tlength\tleft_enzyme\tright_enzyme\n";
}

void writeFragmentRows(std::string_view record, std::span<const Fragment> fragments, std::ostream& out)
{
    for (const Fragment& f : fragments) {
        // An empty enzyme becomes "-", so no field of the row is left empty on its account.
        out << record << '\t' << f.start << '\t' << f.end << '\t' << f.length << '\t'
            << (f.leftEnzyme.empty() ? "-" : f.leftEnzyme) << '\t' << (f.rightEnzyme.empty() ? "-" : f.rightEnzyme)
            << '\n';
    }
}

// The index in the cut table is the enzyme's row. Enzymes with no cut or with more than three go
// into no list.
CutterSummary summarizeCutters(const CutPositionTable& cuts)
{
    CutterSummary summary;
    for (std::size_t e = 0; e < cuts.size(); ++e) {
        switch (cuts[e].size()) {
        case 1: summary.unique.push_back(e); break;
        case 2: summary.twice.push_back(e); break;
        case 3: summary.thrice.push_back(e); break;
        default: break;
        }
    }
    return summary;
}

void writeCutterSummary(const CutterSummary& summary, const CutPositionTable& cuts, std::ostream& out)
{
    // The positions are looked up again by row, so the cuts must be the table the summary was made
    // from.
    const auto list = [&](std::string_view title, const std::vector<std::size_t>& enzymes) {
        out << title << lineEnd;
        if (enzymes.empty()) {
            out << "  none" << lineEnd;
        }
        for (const std::size_t e : enzymes) {
            std::string line = "  " + leftAligned(std::string(enzymeName(enzymeTable()[e])), 10);
            for (const int cut : cuts[e]) {
                line += " " + std::to_string(cut);
            }
            out << line << lineEnd;
        }
        out << ' ' << lineEnd;
    };
    list("Unique cutters:", summary.unique);
    list("Double cutters:", summary.twice);
    list("Triple cutters:", summary.thrice);
}

} // namespace analysis
