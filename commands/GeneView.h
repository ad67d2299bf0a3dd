#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/ContentPlot.h"
#include "analysis/GeneDrawing.h"
#include "analysis/SequenceView.h"
#include "analysis/StrandSearch.h"
#include "commands/CommandContext.h"
#include "tui/Dialog.h"
#include "workspace/GeneWorkspace.h"

namespace commands {

// A gene to look at: its name, its bases (a copy: the view never changes a
// slot), whether it is circular and the stretches to draw as features.
struct ShownGene {
    std::string name;
    std::string bases;
    bool circular = false;
    std::vector<analysis::FeatureSpan> features;
};

// The gene of a slot of `genes` as the view shows it.
ShownGene shownGeneOf(const workspace::GeneWorkspace& genes, workspace::GeneKind kind);

// The read-only view of one gene, filling the desktop. Sequence mode shows
// the numbered bases with the chosen enzymes' sites above them (at first the
// enzymes that cut once) and the features beneath; m shows the map of the
// whole gene, p the plot of its base content in sliding windows.
//
// Keys: Up, Down, PgUp, PgDn, Home, End scroll; g goes to a position; / finds
// a pattern on both strands (as Search for a Sequence finds it); n goes to the next hit; c shows or hides the
// complementary strand; e chooses the enzymes; m and p switch to the map and
// the plot (in the plot, k shows the next kind of content); F2 saves the map
// (or the plot) as SVG; Esc goes back to the sequence from the map or the
// plot and closes the view from the sequence.
class GeneViewWindow : public tui::Dialog {
public:
    enum class Mode { Sequence, Map, Plot };

    // Its prompts run on `context.program`; the plot marks the rich-region
    // scans last answered in `context.state`.
    GeneViewWindow(Context& context, ShownGene gene);

    std::optional<tui::Rect> boundsOn(tui::Point desktop) const override
    {
        return tui::Rect{0, 0, desktop.x, desktop.y};
    }
    void draw(tui::DrawContext& context) override;
    bool handleKey(const tui::Event& key) override;
    bool handleWheel(int steps, tui::Point local) override;

    Mode mode() const { return mode_; }
    // The index in rows() of the top row shown in sequence mode.
    std::size_t topRow() const { return top_; }
    const std::vector<analysis::ViewRow>& rows() const { return rows_; }
    const std::vector<analysis::StrandHit>& hits() const { return hits_; }
    // The hit last gone to (an index into hits()), if any.
    std::optional<std::size_t> currentHit() const { return currentHit_; }
    const analysis::GeneSketch& sketch() const { return sketch_; }

    // Goes to `position` (clamped to the gene): its line at the top, the base marked.
    void goToPosition(int position);
    // Searches for what searchPattern reads from `typed` and goes to the first
    // hit at or after the top line; returns the number of hits.
    std::size_t find(std::string_view typed);
    // Goes to the next hit, round to the first after the last.
    void nextHit();
    // Chooses the enzymes drawn as chooseEnzymes reads `typed`; returns the names it did not know.
    std::vector<std::string> chooseSites(std::string_view typed);
    void showComplement(bool shown);
    void setMode(Mode mode) { mode_ = mode; }
    // The plot's windows and content kind.
    void setPlot(int window, int step, const analysis::RichScanKind& kind);
    // Writes the map (in plot mode, the plot) as SVG to `out`.
    void writeSvg(std::ostream& out) const;

private:
    int pageRows() const { return height() > 2 ? height() - 2 : 1; }
    workspace::Topology topology() const
    {
        return gene_.circular ? workspace::Topology::Circular : workspace::Topology::Linear;
    }
    void rebuildRows();
    void scrollTo(std::size_t row);
    void scrollBy(long rows);
    // The first row of the line that holds `position`.
    std::size_t rowOfPosition(int position) const;
    void drawSequence(tui::DrawContext& context);
    void drawMap(tui::DrawContext& context);
    void drawPlot(tui::DrawContext& context);
    void askPosition();
    void askPattern();
    void askEnzymes();
    void askPlot();
    void saveSvg();

    Context& context_;
    ShownGene gene_;
    analysis::GeneSketch sketch_;
    analysis::CutPositionTable cuts_;
    std::string enzymeChoice_ = "unique";
    bool complement_ = false;
    std::vector<analysis::ViewRow> rows_;
    std::size_t top_ = 0;
    Mode mode_ = Mode::Sequence;
    std::vector<analysis::StrandHit> hits_;
    std::optional<std::size_t> currentHit_;
    std::string pattern_;
    int markedPosition_ = 0;
    int plotWindow_ = analysis::defaultPlotWindow;
    int plotStep_ = analysis::defaultPlotStep;
    const analysis::RichScanKind* plotKind_ = &analysis::gcRichKind;
    std::vector<analysis::ContentWindow> plotWindows_;
    std::string note_;
};

// Edit Gene, Show a Gene: asks which gene, then shows it.
void showGene(Context& context);
// Shows the gene of `kind` (from the workspace panel); an empty slot is said in a message.
void showGeneOf(Context& context, workspace::GeneKind kind);

} // namespace commands
