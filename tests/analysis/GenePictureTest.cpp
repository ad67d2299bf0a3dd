// The pictures of a gene as pure functions: the rows of the numbered sequence
// view, the map's page and the content plot, and their SVG.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "analysis/ContentPlot.h"
#include "analysis/GeneDrawing.h"
#include "analysis/GeneMap.h"
#include "analysis/SequenceView.h"

namespace {

using namespace analysis;

// The seed fixes the bases: mt19937 yields the same sequence on every platform, and taking its
// value modulo 4 avoids the library distributions, whose results may differ between
// implementations. A failing case therefore fails again with the same gene.
std::string randomBases(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bases(n, 'a');
    for (char& c : bases) {
        c = "acgt"[random() % 4];
    }
    return bases;
}

// The result points into the vector passed in, in row order, so that vector must outlive the
// pointers and must not grow meanwhile. Callers keep the rows in a named local for this reason; a
// temporary would leave the pointers dangling.
std::vector<const ViewRow*> rowsOfKind(const std::vector<ViewRow>& rows, ViewRowKind kind)
{
    std::vector<const ViewRow*> found;
    for (const ViewRow& r : rows) {
        if (r.kind == kind) {
            found.push_back(&r);
        }
    }
    return found;
}

TEST(SequenceViewRows, SixtyBasesALineInGroupsOfTenHeadedByTheFirstPosition)
{
    const std::string bases = randomBases(150, 1);
    GeneSketch gene{"x", bases, false, {}, {}};
    const std::vector<ViewRow> rows = sequenceViewRows(gene, false);
    const auto lines = rowsOfKind(rows, ViewRowKind::Bases);
    // 150 bases make lines of 60, 60 and 30, so the last line also covers a line that ends early.
    // The assertion stops the test here if the count is off, since the lines are indexed below.
    ASSERT_EQ(lines.size(), 3u);
    // The position is right-aligned in five columns and followed by a blank, which puts the first
    // base in column 6. A full line is then 6 + 60 + 5 blanks between groups = 71 characters, the
    // value sequenceRowWidth has to match.
    EXPECT_EQ(lines[0]->text, "    1 " + bases.substr(0, 10) + " " + bases.substr(10, 10) + " " + bases.substr(20, 10) +
                                  " " + bases.substr(30, 10) + " " + bases.substr(40, 10) + " " + bases.substr(50, 10));
    EXPECT_EQ(lines[1]->text.substr(0, 17), "   61 " + bases.substr(60, 10) + " ");
    EXPECT_EQ(lines[2]->text, "  121 " + bases.substr(120, 10) + " " + bases.substr(130, 10) + " " + bases.substr(140, 10));
    EXPECT_EQ(static_cast<int>(lines[0]->text.size()), sequenceRowWidth);
    // baseColumn must skip the blank after each group of ten: offset 9 is column 15, but offset 10
    // is column 17. The second line is used so that a mix-up of offset in the line and position in
    // the gene shows.
    for (int offset = 0; offset < basesPerLine; ++offset) {
        EXPECT_EQ(lines[1]->text[static_cast<std::size_t>(baseColumn(offset))], bases[static_cast<std::size_t>(60 + offset)]);
    }
    EXPECT_TRUE(rowsOfKind(rows, ViewRowKind::Complement).empty());
    EXPECT_TRUE(rowsOfKind(rows, ViewRowKind::Origin).empty());
}

TEST(SequenceViewRows, ComplementBeneathAndOriginOfACircularGene)
{
    // The gene holds both t and u; each is complemented to a, while a always gives t. The
    // complement row has no number, only six blanks that keep it in step with the bases above.
    GeneSketch gene{"x", "acgtuacgtt", true, {}, {}};
    const std::vector<ViewRow> rows = sequenceViewRows(gene, true);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0].kind, ViewRowKind::Origin);
    EXPECT_EQ(rows[0].text.find('v'), static_cast<std::size_t>(baseColumn(0)));
    EXPECT_EQ(rows[1].kind, ViewRowKind::Bases);
    EXPECT_EQ(rows[2].kind, ViewRowKind::Complement);
    EXPECT_EQ(rows[2].text, "      tgcaatgcaa");
    std::string complemented;
    // Besides the plain bases this runs through the ambiguity codes: r and y, k and m, b and v, d
    // and h swap, while s, w, n and the gap sign stay as they are.
    for (const char c : std::string("acgturykmbvdhswn-")) {
        complemented.push_back(complementBase(c));
    }
    EXPECT_EQ(complemented, "tgcaayrmkvbhdswn-");
}

TEST(SequenceViewRows, SitesStandAboveTheBaseAfterTheCutWithNamesThatNeverTouch)
{
    // EcoRI cuts g^aattc; three sites close together in the second line.
    std::string bases = randomBases(200, 2);
    // These are the first bases of the recognition sites; the mark goes one further, on the base
    // after the cut, so 65 becomes 66. The marks are set by hand, and the random bases need not
    // contain the sites.
    const std::vector<int> starts{65, 67, 70, 130};
    std::vector<SiteMark> marks;
    for (const int s : starts) {
        marks.push_back({s + 1, "EcoRI"});
    }
    marks.push_back({70, "BamHI"});
    // BamHI at 70 was appended last and belongs between the EcoRI marks at 68 and 71. That leaves
    // four five-letter names starting within six bases, too close to fit on a single row.
    std::sort(marks.begin(), marks.end(), [](const SiteMark& a, const SiteMark& b) { return a.position < b.position; });
    GeneSketch gene{"x", bases, false, {}, marks};
    const std::vector<ViewRow> rows = sequenceViewRows(gene, false);
    for (const SiteMark& m : marks) {
        SCOPED_TRACE(m.position);
        // Subtracting one before the division keeps the last base of a line on its own line:
        // position 120 gives 119 / 60 * 60 + 1 = 61, where 120 / 60 would already lead to the line
        // starting at 121.
        const int first = (m.position - 1) / 60 * 60 + 1;
        const auto base = std::find_if(rows.begin(), rows.end(), [&](const ViewRow& r) {
            return r.kind == ViewRowKind::Bases && r.firstBase == first;
        });
        ASSERT_NE(base, rows.begin());
        const ViewRow& ticks = *(base - 1);
        ASSERT_EQ(ticks.kind, ViewRowKind::SiteTicks);
        const auto column = static_cast<std::size_t>(baseColumn(m.position - first));
        ASSERT_LT(column, ticks.text.size());
        EXPECT_EQ(ticks.text[column], '|');
        // Its name starts in that column on one of the rows above.
        bool named = false;
        // Walks upwards from the row above the ticks for as long as rows of names follow one
        // another. The break at the first row is needed because the loop's decrement would
        // otherwise move the iterator before the beginning.
        for (auto r = base - 2; r >= rows.begin() && r->kind == ViewRowKind::SiteNames; --r) {
            named = named || r->text.compare(column, m.name.size(), m.name) == 0;
            if (r == rows.begin()) {
                break;
            }
        }
        EXPECT_TRUE(named);
    }
    // On every row of names, names are parted by at least one blank: the row's
    // words are exactly the names placed on it.
    std::size_t words = 0;
    for (const ViewRow* r : rowsOfKind(rows, ViewRowKind::SiteNames)) {
        std::istringstream in(r->text);
        for (std::string w; in >> w;) {
            EXPECT_TRUE(w == "EcoRI" || w == "BamHI") << w;
            ++words;
        }
    }
    // Equality means each mark was named exactly once: two names run together would count as one
    // word and also fail the spelling check, and a name left out would lower the sum.
    EXPECT_EQ(words, marks.size());
}

TEST(SequenceViewRows, FeaturesAsBarsOverTheirBasesWithLabels)
{
    const std::string bases = randomBases(130, 3);
    // A feature is given as first base, last base, whether it lies on the other strand, and label.
    // lacZ crosses the line end at base 60, and ori shares the second line with the rest of lacZ.
    GeneSketch gene{"x", bases, false, {{5, 70, false, "lacZ"}, {100, 110, true, "ori"}}, {}};
    const std::vector<ViewRow> rows = sequenceViewRows(gene, false);
    const auto bars = rowsOfKind(rows, ViewRowKind::Feature);
    // One row for the first line and one for the second: the end of lacZ and ori do not collide,
    // so they share a row. The third line, bases 121 to 130, has no feature and gets no such row.
    ASSERT_EQ(bars.size(), 2u);
    // Line 1: from base 5 to the end of the line, no arrow head yet.
    EXPECT_EQ(bars[0]->firstBase, 1);
    const auto start = static_cast<std::size_t>(baseColumn(4));
    EXPECT_EQ(bars[0]->text.find('='), start);
    // A long bar holds its label in the middle and ends at the line's last base.
    EXPECT_EQ(bars[0]->text.size(), static_cast<std::size_t>(baseColumn(59)) + 1);
    EXPECT_NE(bars[0]->text.find("= lacZ ="), std::string::npos);
    // Line 2: bases 61..70 with the head on 70, too short for the label, which
    // follows it; ori on the other strand.
    EXPECT_EQ(bars[1]->firstBase, 61);
    EXPECT_EQ(bars[1]->text[static_cast<std::size_t>(baseColumn(9))], '>');
    EXPECT_EQ(bars[1]->text.find("> lacZ"), static_cast<std::size_t>(baseColumn(9)));
    // Base 100 has offset 39 in the line starting at 61. A feature on the other strand carries its
    // head at the low end, so the arrow points left there.
    EXPECT_EQ(bars[1]->text[static_cast<std::size_t>(baseColumn(39))], '<');
    EXPECT_NE(bars[1]->text.find("= ori"), std::string::npos);
    for (const ViewRow* r : bars) {
        // A label that follows its bar may run past the last base of the line, but by no more than
        // six columns.
        EXPECT_LE(r->text.size(), static_cast<std::size_t>(sequenceRowWidth + 6));
    }
}

TEST(EnzymeChoice, UniqueCuttersByDefaultNamesInAnyCaseAndUnknownNamesReported)
{
    // One EcoRI site, two BamHI sites.
    const std::string bases = "ccgaattcccggatccaaaggatcctt";
    const CutPositionTable cuts = findAllCutPositions(bases);
    std::vector<std::string> unknown;
    // An empty choice stands for the enzymes that cut once. Others in the table may qualify for
    // this sequence too, so the test looks only for the presence of EcoRI and the absence of
    // BamHI.
    const std::vector<SiteMark> unique = siteMarks(cuts, chooseEnzymes("", cuts, unknown));
    EXPECT_TRUE(std::any_of(unique.begin(), unique.end(), [](const SiteMark& m) { return m.name == "EcoRI" && m.position == 4; }));
    EXPECT_FALSE(std::any_of(unique.begin(), unique.end(), [](const SiteMark& m) { return m.name == "BamHI"; }));
    // Commas and runs of blanks both separate names. The marks carry the spelling of the table,
    // not of the request, and come in order of position although BamHI was asked for first: gaattc
    // starts at 3 and is marked at 4, ggatcc starts at 11 and 20 and is marked at 12 and 21.
    const std::vector<SiteMark> named = siteMarks(cuts, chooseEnzymes("bamhi, EcoRI  NoSuchI", cuts, unknown));
    EXPECT_EQ(named, (std::vector<SiteMark>{{4, "EcoRI"}, {12, "BamHI"}, {21, "BamHI"}}));
    EXPECT_EQ(unknown, std::vector<std::string>{"NoSuchI"});
    // Ties a name to its index, so an enzyme inserted earlier in the table makes this fail.
    EXPECT_EQ(enzymeName(enzymeTable()[22]), "Bsp1286I");
}

TEST(StackLabels, NoTwoLabelsOnALevelTouchAndTheLimitHolds)
{
    std::mt19937 random(4);
    std::vector<int> columns;
    std::vector<int> widths;
    for (int i = 0; i < 200; ++i) {
        columns.push_back(static_cast<int>(random() % 78));
        widths.push_back(3 + static_cast<int>(random() % 6));
    }
    std::sort(columns.begin(), columns.end());
    // Zero means no limit, and then every label must get a level. With five levels a negative
    // level marks a label without room, and there must be many: a label takes at least 3 columns
    // and a blank, so a level of 78 columns holds at most 19 and five levels hold at most 95 of
    // the 200.
    for (const int maxLevels : {0, 5}) {
        const std::vector<PlacedLabel> placed = stackLabels(columns, widths, 78, maxLevels);
        for (std::size_t i = 0; i < placed.size(); ++i) {
            if (placed[i].level < 0) {
                EXPECT_EQ(maxLevels, 5);
                continue;
            }
            // Labels near the right edge have to move left to stay inside: one of width 8 wanted
            // at column 77 can start at 70 at the latest.
            EXPECT_LE(placed[i].column + widths[i], 78);
            EXPECT_TRUE(maxLevels == 0 || placed[i].level < maxLevels);
            for (std::size_t j = 0; j < i; ++j) {
                if (placed[j].level == placed[i].level) {
                    // The strict comparison demands a blank between neighbours: a label at column
                    // 10 of width 5 fills 10 to 14, so the next on that level may start at 16 but
                    // not at 15.
                    const bool apart = placed[j].column + widths[j] < placed[i].column ||
                                       placed[i].column + widths[i] < placed[j].column;
                    EXPECT_TRUE(apart) << i << " and " << j;
                }
            }
        }
    }
}

class MapPageTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(MapPageTest, EveryChosenSiteDrawnAndNoNamesOverlap)
{
    const auto [columns, rows] = GetParam();
    const std::string bases = randomBases(5000, 5);
    const CutPositionTable cuts = findAllCutPositions(bases);
    std::vector<std::string> unknown;
    GeneSketch gene{"pTest", bases, true, {{100, 900, false, "bla"}, {2000, 4100, true, "rep"}},
                    siteMarks(cuts, chooseEnzymes("unique", cuts, unknown))};
    // Keeps the loop over the sites below from passing with little or nothing to check.
    ASSERT_GE(gene.sites.size(), 5u);
    const MapPage page = layoutMap(gene, columns, rows);
    ASSERT_LE(static_cast<int>(page.rows.size()), rows);
    ASSERT_EQ(page.sites.size(), gene.sites.size());
    const std::string& line = page.rows[static_cast<std::size_t>(page.lineRow)];
    EXPECT_EQ(line[0], 'o');  // the origin of a circular gene
    const std::string& ticks = page.rows[static_cast<std::size_t>(page.lineRow - 1)];
    // One column more than the page is wide, because each name also claims the blank after it, and
    // for a name ending in the last column that blank falls on index columns.
    std::vector<std::vector<bool>> taken(page.rows.size(), std::vector<bool>(static_cast<std::size_t>(columns) + 1));
    for (const MapSite& s : page.sites) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.column, mapColumn(s.position, 5000, columns));
        ASSERT_LT(static_cast<std::size_t>(s.column), ticks.size());
        EXPECT_EQ(ticks[static_cast<std::size_t>(s.column)], '|');
        ASSERT_GE(s.labelRow, 1);  // room for every unique cutter on these pages
        const std::string& row = page.rows[static_cast<std::size_t>(s.labelRow)];
        EXPECT_EQ(row.compare(static_cast<std::size_t>(s.labelColumn), s.name.size(), s.name), 0);
        // Claiming the trailing blank makes names that merely touch count as overlapping,
        // whichever of the two is visited first.
        for (int x = s.labelColumn; x < s.labelColumn + static_cast<int>(s.name.size()) + 1 && x <= columns; ++x) {
            EXPECT_FALSE(taken[static_cast<std::size_t>(s.labelRow)][static_cast<std::size_t>(x)]) << "overlap at " << x;
            taken[static_cast<std::size_t>(s.labelRow)][static_cast<std::size_t>(x)] = true;
        }
    }
    // The features as arrows beneath the scale.
    std::string below;
    // Starts two rows under the line, which skips the row of the scale, so a hit below can only
    // come from the rows of the features.
    for (std::size_t r = static_cast<std::size_t>(page.lineRow) + 2; r < page.rows.size(); ++r) {
        below += page.rows[r] + "\n";
    }
    EXPECT_NE(below.find("> bla"), std::string::npos);
    EXPECT_NE(below.find("<="), std::string::npos);
    EXPECT_NE(below.find("rep"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MapPageTest, ::testing::Values(std::pair{76, 21}, std::pair{116, 36}));

TEST(MapPage, NamesWithoutRoomAreListedNotDropped)
{
    const std::string bases = randomBases(3000, 6);
    const CutPositionTable cuts = findAllCutPositions(bases);
    std::vector<std::string> unknown;
    GeneSketch gene{"g", bases, false, {}, siteMarks(cuts, chooseEnzymes("all", cuts, unknown))};
    const MapPage page = layoutMap(gene, 76, 10);
    ASSERT_LE(page.rows.size(), 10u);
    // Sites whose names found no room stay in the list with a negative label row. Requiring at
    // least one of them ensures that the closing notice is really put to the test.
    const bool someWithoutRoom =
        std::any_of(page.sites.begin(), page.sites.end(), [](const MapSite& s) { return s.labelRow < 0; });
    ASSERT_TRUE(someWithoutRoom);
    // rfind with position 0 can only match at the start, so this checks the prefix. The notice
    // counts towards the ten rows of the page.
    EXPECT_EQ(page.rows.back().rfind("No room for: ", 0), 0u);
}

TEST(SlidingWindows, WindowsStepAndShortGenes)
{
    // 120 bases with windows of 100 and steps of 10 leave (120 - 100) / 10 + 1 = 3 windows. Each
    // step drops ten g at the front and takes in ten a at the end, hence 50, 40 and 30 percent.
    const std::string bases = std::string(50, 'g') + std::string(70, 'a');
    const std::vector<ContentWindow> w = slidingWindows(bases, gcRichKind, 100, 10);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].start, 1);
    EXPECT_EQ(w[0].end, 100);
    EXPECT_DOUBLE_EQ(w[0].percent, 50.0);
    EXPECT_DOUBLE_EQ(w[1].percent, 40.0);  // 11..110
    EXPECT_DOUBLE_EQ(w[2].percent, 30.0);  // 21..120
    // A gene shorter than the window still gets one window, and its share is taken over the bases
    // present: 2 of 4 is 50 percent, not 2 of 100.
    const std::vector<ContentWindow> shortGene = slidingWindows("gcat", gcRichKind, 100, 10);
    ASSERT_EQ(shortGene.size(), 1u);
    EXPECT_DOUBLE_EQ(shortGene[0].percent, 50.0);
    // No bases or a window of size zero give an empty result, so callers must not index the first
    // window unchecked.
    EXPECT_TRUE(slidingWindows("", gcRichKind, 100, 10).empty());
    EXPECT_TRUE(slidingWindows("acgt", gcRichKind, 0, 10).empty());
    EXPECT_DOUBLE_EQ(slidingWindows("aagg", purineRichKind, 4, 1)[0].percent, 100.0);
    EXPECT_DOUBLE_EQ(slidingWindows("ctga", pyrimidineRichKind, 4, 1)[0].percent, 50.0);
}

class PlotPageTest : public ::testing::TestWithParam<std::pair<int, int>> {};

// The height of each bar, counted back from the block characters of its column.
int drawnEighths(const PlotPage& page, int column)
{
    int eighths = 0;
    for (int r = 0; r < page.plotRows; ++r) {
        // Row 0 lies above the plot and is skipped; the bars occupy rows 1 to plotRows.
        const std::u32string& row = page.rows[static_cast<std::size_t>(1 + r)];
        const auto x = static_cast<std::size_t>(page.firstColumn + column);
        // A row may end before the column, which counts as blank.
        const char32_t c = x < row.size() ? row[x] : U' ';
        if (c == U'\u2588') {
            eighths += 8;
        } else if (c > U'\u2580' && c < U'\u2588') {
            // The characters U+2581 to U+2587 are the lower blocks of one to seven eighths, so the
            // distance from U+2580 is the height: two full blocks with U+2583 on top count 8 + 8 +
            // 3 = 19.
            eighths += static_cast<int>(c - U'\u2580');
        }
    }
    return eighths;
}

TEST_P(PlotPageTest, BarHeightsFollowTheWindowsAndRegionsAreMarked)
{
    const auto [width, height] = GetParam();
    // GC rising in steps along the gene.
    std::string bases;
    for (int block = 0; block < 10; ++block) {
        for (int i = 0; i < 100; ++i) {
            bases.push_back(i < block * 10 ? 'g' : 'a');
        }
    }
    // 1000 bases give (1000 - 50) / 25 + 1 = 39 windows, numbered 0 to 38.
    const std::vector<ContentWindow> windows = slidingWindows(bases, gcRichKind, 50, 25);
    const std::vector<RichRegion> regions{{900, 1000}};
    const PlotPage page = layoutPlot(windows, gcRichKind, 1000, regions, width, height);
    ASSERT_EQ(static_cast<int>(page.rows.size()), height);
    ASSERT_EQ(page.columns, width - page.firstColumn);  // fewer windows than columns: each spans several
    for (int c = 0; c < page.columns; ++c) {
        SCOPED_TRACE(c);
        // The window of the column, computed here: its share of g, and the bar that makes.
        const std::size_t i = static_cast<std::size_t>(c) * windows.size() / static_cast<std::size_t>(page.columns);
        const ContentWindow& w = windows[i];
        ASSERT_EQ(w.start, static_cast<int>(i) * 25 + 1);
        // Window positions count from 1 and include the end, while the iterators count from 0 and
        // exclude it. So only the start is reduced by one: window 1 to 50 covers offsets 0 to 49.
        const auto count = std::count(bases.begin() + w.start - 1, bases.begin() + w.end, 'g');
        const int expected = static_cast<int>(std::lround(static_cast<double>(count) / 50.0 * page.plotRows * 8));
        EXPECT_EQ(drawnEighths(page, c), expected);
    }
    const std::u32string& marks = page.rows.back();
    EXPECT_EQ(marks.substr(0, 4), U"rich");
    for (int c = 0; c < page.columns; ++c) {
        const ContentWindow& w = windows[static_cast<std::size_t>(c) * windows.size() / static_cast<std::size_t>(page.columns)];
        const auto x = static_cast<std::size_t>(page.firstColumn + c);
        // A column is marked as soon as its window touches the region from 900 to 1000. The window
        // 851 to 900 is the first to do so; the one before it, 826 to 875, stays unmarked.
        EXPECT_EQ(x < marks.size() && marks[x] == U'#', w.end >= 900) << c;
    }
    EXPECT_EQ(page.rows[1].substr(0, 4), U"100%");
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlotPageTest, ::testing::Values(std::pair{76, 21}, std::pair{116, 36}));

TEST(PlotPage, MoreWindowsThanColumnsShowTheMeanOfEachShare)
{
    const std::string bases = randomBases(14000, 7);
    // (14000 - 100) / 10 + 1 = 1391 windows share fewer than 76 columns, so a column has to sum up
    // 18 or more of them.
    const std::vector<ContentWindow> windows = slidingWindows(bases, gcRichKind, 100, 10);
    const PlotPage page = layoutPlot(windows, gcRichKind, 14000, {}, 76, 21);
    ASSERT_EQ(page.columns, 76 - page.firstColumn);
    for (int c = 0; c < page.columns; ++c) {
        const ColumnWindows which = windowsOfColumn(windows.size(), c, page.columns);
        // A column without windows would have no mean to draw.
        ASSERT_LT(which.first, which.last);
        EXPECT_EQ(drawnEighths(page, c), barEighths(windows, which, page.plotRows));
    }
}

TEST(Svg, MapAndPlotAreTitledAndHoldEveryLabelAsText)
{
    const std::string bases = randomBases(2000, 8);
    const CutPositionTable cuts = findAllCutPositions(bases);
    std::vector<std::string> unknown;
    // The name and the label contain <, > and & so that the checks below show them escaped in the
    // SVG text.
    GeneSketch gene{"pA<1>", bases, true, {{10, 500, false, "bla & co"}}, siteMarks(cuts, chooseEnzymes("all", cuts, unknown))};
    std::ostringstream map;
    writeMapSvg(gene, map);
    const std::string svg = map.str();
    EXPECT_NE(svg.find("<title>pA&lt;1&gt;, 2000 bases, circular</title>"), std::string::npos);
    // The picture must stand by itself, with no scripts and no references to other documents.
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    EXPECT_EQ(svg.find("href"), std::string::npos);
    for (const SiteMark& s : gene.sites) {
        EXPECT_NE(svg.find(">" + s.name + "</text>"), std::string::npos) << s.name;
    }
    EXPECT_NE(svg.find(">bla &amp; co</text>"), std::string::npos);
    EXPECT_NE(svg.find(">2000</text>"), std::string::npos);

    std::ostringstream plot;
    writePlotSvg("pA", 2000, slidingWindows(bases, atRichKind, 100, 10), atRichKind, 100, 10, {{5, 80}}, plot);
    const std::string p = plot.str();
    EXPECT_NE(p.find("<title>pA, 2000 bases</title>"), std::string::npos);
    for (const char* label : {">0%</text>", ">50%</text>", ">100%</text>", ">Position (bases)</text>", ">AT %</text>"}) {
        EXPECT_NE(p.find(label), std::string::npos) << label;
    }
}

TEST(ScaleMarks, RoundStepsFromOneToTheLength)
{
    // Marks begin at 1 because there is no position 0, then fall on multiples of a round step. For
    // 14000 a step of 1000 would make fifteen marks against the 10 passed in, while 2000 makes
    // eight. The step never drops below one base, as length 7 shows.
    EXPECT_EQ(scaleMarks(14000, 10), (std::vector<int>{1, 2000, 4000, 6000, 8000, 10000, 12000, 14000}));
    EXPECT_EQ(scaleMarks(1, 10), std::vector<int>{1});
    EXPECT_EQ(scaleMarks(7, 10), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

} // namespace
