// The gene view of a gene of 14000 bases on the headless screen: opening it
// (the sites of the 93 enzymes, the rows, the first drawing), scrolling a page
// and drawing it again after the screen changed size; and the map's SVG.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "analysis/GeneDrawing.h"
#include "analysis/GeneMap.h"
#include "commands/CommandContext.h"
#include "commands/GeneView.h"
#include "tui/Canvas.h"
#include "tui/HeadlessBackend.h"
#include "tui/Keys.h"
#include "tui/Program.h"

namespace {

// The fixed seed gives the same bases at each call, so all the benchmarks work on one gene and
// their times can be compared between builds. The buffer is filled to capacity, the longest gene
// the workspace holds.
commands::ShownGene randomGene()
{
    std::mt19937 random(7);
    commands::ShownGene gene;
    gene.name = "bench";
    gene.bases.assign(workspace::SequenceBuffer::capacity, 'a');
    for (char& c : gene.bases) {
        c = "acgt"[random() & 3u];
    }
    gene.features = {{100, 2400, false, "lacZ"}, {5000, 5800, true, "bla"}, {9000, 13000, false, "rep"}};
    return gene;
}

// The window drawn as the program draws it, on a canvas of the desktop's size.
void drawOn(commands::GeneViewWindow& window, tui::Canvas& canvas, int width, int height)
{
    canvas.resize(width, height);
    // On 80 by 25 the window is 23 rows high and drawn one row down, which leaves the first and
    // last rows of the screen out.
    window.setBounds({0, 0, width, height - 2});
    tui::DrawContext context(canvas, {0, 1}, {0, 1, width, height - 1});
    window.draw(context);
    // Using one cell of the result keeps the compiler from dropping the drawing. Cell (10, 10)
    // lies inside both sizes used here.
    benchmark::DoNotOptimize(canvas.at(10, 10));
}

// Members are initialised in the order they are declared, and `context` is built from the three
// above it, so it must stay below them.
struct Screen {
    tui::Program program{std::make_unique<tui::HeadlessBackend>(80, 25)};
    workspace::GeneWorkspace genes;
    commands::CommandState state;
    commands::Context context{program, genes, state};
    tui::Canvas canvas{80, 25};
};

void geneViewOpens(benchmark::State& state)
{
    Screen screen;
    const commands::ShownGene gene = randomGene();
    for (auto _ : state) {
        // Built inside the loop, so the window's construction and destruction are timed along with
        // its first drawing.
        commands::GeneViewWindow window(screen.context, gene);
        drawOn(window, screen.canvas, 80, 25);
    }
}
BENCHMARK(geneViewOpens)->Unit(benchmark::kMillisecond);

void geneViewScrollsAPage(benchmark::State& state)
{
    Screen screen;
    commands::GeneViewWindow window(screen.context, randomGene());
    // This untimed drawing gives the window its bounds before the first key arrives.
    drawOn(window, screen.canvas, 80, 25);
    for (auto _ : state) {
        // Goes back to the top when the key isn't taken or fewer than 30 rows are left from the
        // top row on. With 200 rows, top row 171 does so, since 201 > 200. Without it the later
        // rounds would redraw the end of the gene without scrolling.
        if (!window.handleKey(tui::Event::keyPress(tui::kbPgDn)) || window.topRow() + 30 > window.rows().size()) {
            window.handleKey(tui::Event::keyPress(tui::kbHome));
        }
        drawOn(window, screen.canvas, 80, 25);
    }
}
BENCHMARK(geneViewScrollsAPage)->Unit(benchmark::kMillisecond);

void geneViewRedrawsAfterAResize(benchmark::State& state)
{
    Screen screen;
    commands::GeneViewWindow window(screen.context, randomGene());
    window.setMode(static_cast<commands::GeneViewWindow::Mode>(state.range(0)));
    bool large = false;
    for (auto _ : state) {
        // Flipping the size makes each round differ from the one before: 200 by 60, then 80 by 25,
        // and so on.
        large = !large;
        drawOn(window, screen.canvas, large ? 200 : 80, large ? 60 : 25);
    }
}
BENCHMARK(geneViewRedrawsAfterAResize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);  // sequence, map

void mapSvgOfEveryEnzyme(benchmark::State& state)
{
    const commands::ShownGene gene = randomGene();
    for (auto _ : state) {
        // Made anew in each round, since the sites are filled in below; its copy of the gene is
        // part of the time. The cuts must be found first, because both choosing the enzymes and
        // marking the sites use them.
        analysis::GeneSketch sketch{gene.name, gene.bases, false, gene.features, {}};
        const analysis::CutPositionTable cuts = analysis::findAllCutPositions(sketch.bases);
        std::vector<std::string> unknown;
        sketch.sites = analysis::siteMarks(cuts, analysis::chooseEnzymes("all", cuts, unknown));
        std::ostringstream out;
        analysis::writeMapSvg(sketch, out);
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(mapSvgOfEveryEnzyme)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main, which runs the functions registered above; --benchmark_filter picks some of them
// by name.
BENCHMARK_MAIN();
