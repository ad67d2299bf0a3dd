// The gene view on the headless screen: the numbered bases, the sites above
// them, a feature bar, find and next, the map and the plot, at 80x25 and 120x40.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/support/CommandsFixture.h"
#include "tests/support/TemporaryDirectory.h"
#include "analysis/ContentPlot.h"
#include "analysis/RichScanKind.h"
#include "commands/AnalysisCommands.h"
#include "commands/GeneView.h"
#include "tui/Canvas.h"
#include "workspace/SlotHistory.h"

namespace {

using commands::GeneViewWindow;
using tui::charKey;

std::string randomBases(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bases(n, 'a');
    for (char& c : bases) {
        c = "acgt"[random() % 4];
    }
    return bases;
}

// A gene with one EcoRI site (cut after base 130) and one BamHI site (cut after 201).
std::string testBases()
{
    std::string bases(600, 'a');
    for (std::size_t i = 0; i < bases.size(); ++i) {
        bases[i] = "act"[(i * 7 + i / 3) % 3];  // no g: no site by chance
    }
    bases.replace(129, 6, "gaattc");
    bases.replace(200, 6, "ggatcc");
    bases.replace(400, 5, "ccccg");  // "cgggg" on the other strand
    return bases;
}

struct Size {
    int width;
    int height;
};

class GeneViewScreen : public testsupport::CommandsTest<>, public ::testing::WithParamInterface<Size> {
protected:
    GeneViewScreen()
    {
        screen.resize(GetParam().width, GetParam().height);
        screen.pushKey(tui::kbNoKey);  // the resize takes effect before the view opens
    }

    commands::ShownGene gene()
    {
        commands::ShownGene g;
        g.name = "pTest";
        g.bases = testBases();
        g.features = {{100, 250, false, "lacZ"}};
        return g;
    }

    // The screen row (0-based) that shows `text`, or -1.
    static int rowWith(const std::vector<std::string>& rows, const std::string& text)
    {
        for (std::size_t y = 0; y < rows.size(); ++y) {
            if (rows[y].find(text) != std::string::npos) {
                return static_cast<int>(y);
            }
        }
        return -1;
    }
    // The cell column of byte offset `at` in a UTF-8 row.
    static int cellColumn(const std::string& row, std::size_t at)
    {
        return static_cast<int>(tui::decodeUtf8(row.substr(0, at)).size());
    }
    static char32_t cellAt(const std::string& row, int column)
    {
        const std::u32string cells = tui::decodeUtf8(row);
        return column >= 0 && static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)] : U' ';
    }
};

TEST_P(GeneViewScreen, PositionsGroupsSitesAboveTheirBasesAndAFeatureBar)
{
    GeneViewWindow window(context, gene());
    screen.pushKeys({tui::kbDown, tui::kbDown});  // to the third line (121..180): EcoRI in view
    screen.capture();
    screen.pushKey(tui::kbEsc);
    program.execView(window);
    expectScriptUsedUp();
    ASSERT_EQ(screen.captures().size(), 1u);
    const auto& rows = screen.captures()[0];
    const std::string bases = testBases();
    // The line of 121: its number, then six groups of ten.
    const int line = rowWith(rows, "  121 " + bases.substr(120, 10) + " " + bases.substr(130, 10));
    ASSERT_GE(line, 0) << testsupport::withoutBlanks(rows[1]);
    const std::string& row = rows[static_cast<std::size_t>(line)];
    const int left = cellColumn(row, row.find("  121 "));
    // EcoRI cuts g^aattc: the tick over base 131 (offset 10 of the line, past one group gap).
    const int baseX = left + analysis::baseColumn(10);
    EXPECT_EQ(cellAt(row, baseX), U'a');
    EXPECT_EQ(cellAt(rows[static_cast<std::size_t>(line - 1)], baseX), U'|');
    const int nameRow = rowWith(rows, "EcoRI");
    ASSERT_GE(nameRow, 0);
    ASSERT_LT(nameRow, line - 1);
    EXPECT_EQ(cellColumn(rows[static_cast<std::size_t>(nameRow)], rows[static_cast<std::size_t>(nameRow)].find("EcoRI")), baseX);
    // The feature lacZ (100..250) runs under the whole line.
    const std::string& bar = rows[static_cast<std::size_t>(line + 1)];
    EXPECT_EQ(cellAt(bar, left + analysis::baseColumn(0)), U'=');
    EXPECT_EQ(cellAt(bar, left + analysis::baseColumn(59)), U'=');
    EXPECT_NE(bar.find("lacZ"), std::string::npos);
    EXPECT_NE(rows[1].find("pTest"), std::string::npos);  // the title, under the menu bar
}

TEST_P(GeneViewScreen, FindOnBothStrandsAndNextHit)
{
    GeneViewWindow window(context, gene());
    screen.pushKey(charKey('/'));
    type("cgggg");  // stands at 401 on the other strand only
    screen.capture();
    screen.pushKey(charKey('/'));
    type("GGATCC");
    screen.pushKey(charKey('n'));
    screen.capture();
    screen.pushKey(tui::kbEsc);
    program.execView(window);
    expectScriptUsedUp();
    ASSERT_EQ(screen.captures().size(), 2u);
    const auto& first = screen.captures()[0];
    EXPECT_GE(rowWith(first, "hit 1 of 1 at 401, other strand"), 0);
    EXPECT_GE(rowWith(first, "  361 "), 0);  // the line of the hit is shown
    // ggatcc is its own reverse complement: it stands on both strands, as the
    // search of the menu lists it, and n goes from the one to the other.
    const auto& second = screen.captures()[1];
    EXPECT_GE(rowWith(second, "hit 2 of 2 at 201, other strand"), 0);
    EXPECT_GE(rowWith(second, "  181 "), 0);
    EXPECT_EQ(window.hits().size(), 2u);
}

TEST_P(GeneViewScreen, GoToAPositionAndScrollKeys)
{
    commands::ShownGene g;
    g.name = "long";
    g.bases = randomBases(14000, 1);
    GeneViewWindow window(context, std::move(g));
    screen.pushKey(charKey('g'));
    type("7000");
    screen.capture();
    screen.pushKey(tui::kbEnd);
    screen.capture();
    screen.pushKeys({tui::kbHome, tui::kbPgDn});
    screen.capture();
    screen.pushKey(tui::kbEsc);
    program.execView(window);
    expectScriptUsedUp();
    const auto& caps = screen.captures();
    ASSERT_EQ(caps.size(), 3u);
    EXPECT_GE(rowWith(caps[0], " 6961 "), 0);  // the line that holds 7000
    EXPECT_GE(rowWith(caps[1], "13981 "), 0);  // the last line
    const int pageRows = GetParam().height - 4;
    EXPECT_EQ(window.topRow(), static_cast<std::size_t>(pageRows));
}

TEST_P(GeneViewScreen, MapShowsEveryChosenSiteAndTheScale)
{
    commands::ShownGene g = gene();
    g.circular = true;
    GeneViewWindow window(context, std::move(g));
    screen.pushKey(charKey('m'));
    screen.capture();
    screen.pushKeys({tui::kbEsc, tui::kbEsc});
    program.execView(window);
    expectScriptUsedUp();
    const auto& rows = screen.captures().at(0);
    for (const analysis::SiteMark& s : window.sketch().sites) {
        EXPECT_GE(rowWith(rows, s.name), 0) << s.name;
    }
    EXPECT_GE(rowWith(rows, "EcoRI"), 0);
    EXPECT_GE(rowWith(rows, "BamHI"), 0);
    const int line = rowWith(rows, "o---");
    ASSERT_GE(line, 0);
    EXPECT_NE(rows[static_cast<std::size_t>(line + 1)].find("600"), std::string::npos);
    EXPECT_GE(rowWith(rows, "> lacZ"), 0);
}

TEST_P(GeneViewScreen, PlotAsksWindowAndStepAndMarksTheLastRichScan)
{
    state.richScanAnswers.clear();
    GeneViewWindow window(context, gene());
    screen.pushKey(charKey('p'));
    type("50");
    type("25");
    screen.capture();
    screen.pushKey(charKey('k'));  // AT next
    screen.capture();
    screen.pushKeys({tui::kbEsc, tui::kbEsc});
    program.execView(window);
    expectScriptUsedUp();
    const auto& caps = screen.captures();
    ASSERT_EQ(caps.size(), 2u);
    EXPECT_GE(rowWith(caps[0], "GC content, % in windows of 50, step 25"), 0);
    EXPECT_GE(rowWith(caps[0], "100%"), 0);
    EXPECT_GE(rowWith(caps[1], "AT content"), 0);
    EXPECT_LT(rowWith(caps[1], "rich"), 0);  // no rich scan answered yet
}

TEST_P(GeneViewScreen, ACircularGeneHasSitesAndHitsOverItsOrigin)
{
    commands::ShownGene g;
    g.name = "ring";
    g.bases = "attc" + std::string(100, 'c') + "ga";  // gaattc over the origin
    g.circular = true;
    GeneViewWindow window(context, std::move(g));
    screen.pushKey(charKey('/'));
    type("gaattc");
    screen.capture();
    screen.pushKey(tui::kbEsc);
    program.execView(window);
    expectScriptUsedUp();
    const int length = 106;
    ASSERT_FALSE(window.hits().empty());
    EXPECT_EQ(window.hits().front().start, length - 1);
    EXPECT_EQ(window.hits().front().end, length + 4);
    EXPECT_GE(rowWith(screen.captures().at(0), "at 105"), 0);
    const auto& sites = window.sketch().sites;
    EXPECT_TRUE(std::any_of(sites.begin(), sites.end(), [&](const analysis::SiteMark& m) {
        return m.name == "EcoRI" && m.position == length;
    }));
}

INSTANTIATE_TEST_SUITE_P(Sizes, GeneViewScreen, ::testing::Values(Size{80, 25}, Size{120, 40}),
                         [](const auto& p) { return std::to_string(p.param.width) + "x" + std::to_string(p.param.height); });

using GeneViewCommand = testsupport::CommandsTest<>;

TEST_F(GeneViewCommand, ShowAGeneAsksWhichAndSaveWritesTheSvg)
{
    testsupport::TemporaryDirectory dir;
    workspace::geneWorkspace.rawDataSequence.assign(testBases());
    chooseKind(workspace::GeneKind::RawData);
    screen.capture();
    screen.pushKey(charKey('m'));
    screen.pushKey(tui::kbF2);
    type((dir.path() / "map.svg").string());
    screen.pushKeys({tui::kbEsc, tui::kbEsc});
    commands::showGene(context);
    expectScriptUsedUp();
    std::ifstream in(dir.path() / "map.svg");
    std::stringstream svg;
    svg << in.rdbuf();
    EXPECT_NE(svg.str().find("<title>Raw Data gene, 600 bases</title>"), std::string::npos);
    EXPECT_NE(svg.str().find(">EcoRI</text>"), std::string::npos);
}

TEST_F(GeneViewCommand, AnEmptySlotIsSaid)
{
    screen.capture();
    screen.pushKey(tui::kbEnter);
    commands::showGeneOf(context, workspace::GeneKind::GenBank);
    expectScriptUsedUp();
    EXPECT_EQ(testsupport::boxText(screen.captures().at(0), " Information "), "The GenBank slot is empty.");
}

} // namespace
