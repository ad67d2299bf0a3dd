/*
 * Shows one gene in a modal window with three modes: the sequence with cut sites and features, a
 * map, and a plot of base content. The constructor fills a sketch from the window's own copy of
 * the gene, and rebuildRows() lays the sketch out as the rows that scrolling, searching and
 * drawing index into. Code that changes the sites or the complement setting must therefore call
 * rebuildRows() before the next draw. handleKey() drives everything: it switches modes, opens the
 * prompts and passes their answers to the methods that change the state, which draw() then reads.
 */
#include "commands/GeneView.h"

#include <algorithm>
#include <array>
#include <ostream>

#include "analysis/GeneMap.h"
#include "analysis/RichScan.h"
#include "analysis/SequenceSearch.h"
#include "analysis/StrandSearch.h"
#include "commands/AnalysisCommands.h"
#include "commands/CommandSteps.h"
#include "dialogs/SharedDialogs.h"
#include "io/AtomicFile.h"
#include "tui/Keys.h"
#include "tui/MessageBox.h"
#include "tui/Program.h"
#include "workspace/SlotHistory.h"

namespace commands {

namespace {

using analysis::StrandHit;
using analysis::ViewRow;
using analysis::ViewRowKind;

constexpr int linesPerWheelStep = 3;
// The k key steps through the plots in this order. The entries are compared by address, so
// plotKind_ has to point at one of these objects to be found here.
constexpr std::array<const analysis::RichScanKind*, 4> plotKinds{&analysis::gcRichKind, &analysis::atRichKind,
                                                                 &analysis::purineRichKind,
                                                                 &analysis::pyrimidineRichKind};

// Strips spaces only, not tabs. Blank text returns early, so the second search is sure to find a
// character: "  EcoRI " gives first 2 and last 6, hence a length of 5.
std::string trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

tui::Style rowStyle(ViewRowKind kind)
{
    switch (kind) {
    case ViewRowKind::SiteNames:
    case ViewRowKind::SiteTicks: return tui::Style::LabelShortcut;
    case ViewRowKind::Feature: return tui::Style::ClusterShortcut;
    case ViewRowKind::Origin: return tui::Style::Label;
    default: return tui::Style::StaticText;
    }
}

// Asks for a whole number; nothing on Cancel, and a message (then nothing) for a number that is none.
std::optional<int> askNumber(tui::Program& program, std::string_view title, std::string_view label, int lowest)
{
    const std::optional<analysis::PromptNumber> number = commands::promptNumber(program, title, label);
    if (!number) {
        return std::nullopt;
    }
    // Only the lower bound is compared here; the upper one named in the message rests on inRange.
    if (!number->inRange || number->value < lowest) {
        tui::messageBox(program, "Please give a whole number from " + std::to_string(lowest) + " to 32767.");
        return std::nullopt;
    }
    return number->value;
}

} // namespace

// The bases are copied into a string, so the window does not depend on the workspace's storage
// while it is open.
ShownGene shownGeneOf(const workspace::GeneWorkspace& genes, workspace::GeneKind kind)
{
    const analysis::GeneSketch sketch = analysis::geneSketchOf(genes, kind);
    return {sketch.name, std::string(sketch.bases), sketch.circular, sketch.features};
}

// The base class is initialised before the members, so the title is read from gene.name before
// gene_ moves the parameter away. All cuts are found once here; chooseSites() later only picks
// among them.
GeneViewWindow::GeneViewWindow(Context& context, ShownGene gene)
    : Dialog({0, 0, 80, 23}, gene.name), context_(context), gene_(std::move(gene))
{
    setAnchored(true);
    sketch_.name = gene_.name;
    sketch_.bases = gene_.bases;
    sketch_.circular = gene_.circular;
    sketch_.features = gene_.features;
    cuts_ = analysis::findAllCutPositions(gene_.bases, analysis::NonBases::AsInGene, topology());
    std::vector<std::string> unknown;
    sketch_.sites = analysis::siteMarks(cuts_, analysis::chooseEnzymes(enzymeChoice_, cuts_, unknown));
    rebuildRows();
}

// Row numbers shift when site or complement rows come and go, so the place is kept by base: the
// first base of the top row is noted, the rows are rebuilt, and top_ is looked up again. On the
// first call there are no rows yet and the view starts at base 1. As long as there are rows, top_
// stays a valid index, which find() and draw() rely on.
void GeneViewWindow::rebuildRows()
{
    const int topBase = rows_.empty() ? 1 : rows_[std::min(top_, rows_.size() - 1)].firstBase;
    rows_ = analysis::sequenceViewRows(sketch_, complement_);
    top_ = rows_.empty() ? 0 : rowOfPosition(topBase);
}

// Rounds the position down to the first base of its line, then takes the first row with that base,
// which may be a site row above the bases. If a line held 60 bases, position 60 would give 1 and
// position 61 would give 61. The binary search needs rows_ ordered by firstBase; a position past
// the end gives the last row, and an empty list gives 0.
std::size_t GeneViewWindow::rowOfPosition(int position) const
{
    const int line = (std::max(position, 1) - 1) / analysis::basesPerLine * analysis::basesPerLine + 1;
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), line,
                                     [](const ViewRow& row, int first) { return row.firstBase < first; });
    std::size_t row = static_cast<std::size_t>(it - rows_.begin());
    // The origin mark belongs above the first line.
    if (line == 1) {
        row = 0;
    }
    return std::min(row, rows_.empty() ? 0 : rows_.size() - 1);
}

// Keeps the last page full: with 50 rows and a page of 20, a request for row 50 stops at 30. When
// everything fits on one page the top stays at 0.
void GeneViewWindow::scrollTo(std::size_t row)
{
    const std::size_t page = static_cast<std::size_t>(pageRows());
    const std::size_t last = rows_.size() > page ? rows_.size() - page : 0;
    top_ = std::min(row, last);
}

// The sum is taken in a signed type so that going above the top is seen as negative; converted
// straight to size_t it would wrap to a huge row and jump to the end.
void GeneViewWindow::scrollBy(long rows)
{
    const long target = static_cast<long>(top_) + rows;
    scrollTo(target < 0 ? 0 : static_cast<std::size_t>(target));
}

void GeneViewWindow::goToPosition(int position)
{
    const int length = static_cast<int>(gene_.bases.size());
    if (length == 0) {
        return;
    }
    markedPosition_ = std::clamp(position, 1, length);
    // The line's site rows above it show as well: its first row goes to the top.
    top_ = rowOfPosition(markedPosition_);
    // Near the end of the gene this pulls top_ back to the last full page, so the position then
    // shows further down instead of in the top row.
    scrollTo(top_);
}

// Searches both strands and makes current the first hit at or after the top row, or the very first
// hit when none follows. With hits at 10, 200 and 500 and a top row starting at base 181, the one
// at 200 is chosen. A search without hits leaves its reason in note_ and returns 0.
std::size_t GeneViewWindow::find(std::string_view typed)
{
    pattern_ = std::string(analysis::searchPattern(typed).view());
    hits_ = pattern_.empty() ? std::vector<StrandHit>{}
                             : analysis::findStrandMatches(gene_.bases, pattern_, analysis::SearchStrands::Both, false,
                                                                     topology());
    // Cleared before any return, since an old index would point into the replaced hits_.
    currentHit_.reset();
    if (hits_.empty()) {
        note_ = pattern_.empty() ? "No pattern given" : "No " + pattern_ + " on either strand";
        return 0;
    }
    const int topBase = rows_.empty() ? 1 : rows_[top_].firstBase;
    const auto it = std::find_if(hits_.begin(), hits_.end(), [&](const StrandHit& h) { return h.start >= topBase; });
    currentHit_ = it == hits_.end() ? 0 : static_cast<std::size_t>(it - hits_.begin());
    goToPosition(hits_[*currentHit_].start);
    return hits_.size();
}

void GeneViewWindow::nextHit()
{
    if (hits_.empty()) {
        note_ = "Nothing to find yet: / asks for a pattern";
        return;
    }
    // Wraps round: with three hits, index 2 is followed by (2 + 1) % 3 = 0.
    currentHit_ = currentHit_ ? (*currentHit_ + 1) % hits_.size() : 0;
    goToPosition(hits_[*currentHit_].start);
}

// Names that are not known are handed back for the caller to report; the sites of the rows that
// were found are shown all the same.
std::vector<std::string> GeneViewWindow::chooseSites(std::string_view typed)
{
    std::vector<std::string> unknown;
    const std::vector<std::size_t> rows = analysis::chooseEnzymes(typed, cuts_, unknown);
    enzymeChoice_ = trimmed(typed);
    sketch_.sites = analysis::siteMarks(cuts_, rows);
    rebuildRows();
    return unknown;
}

void GeneViewWindow::showComplement(bool shown)
{
    complement_ = shown;
    rebuildRows();
}

// Only the address of the kind is kept, so it must outlive the window. The window, step and kind
// are stored together with the values computed from them, because writeSvg() passes them all on
// and they have to match.
void GeneViewWindow::setPlot(int window, int step, const analysis::RichScanKind& kind)
{
    plotWindow_ = window;
    plotStep_ = step;
    plotKind_ = &kind;
    plotWindows_ = analysis::slidingWindows(gene_.bases, kind, window, step);
}

// Plot mode writes the plot; the other two modes write the map, so F2 in the sequence view saves a
// map. Rich regions are included only when answers to an earlier scan of the same kind exist.
void GeneViewWindow::writeSvg(std::ostream& out) const
{
    if (mode_ == Mode::Plot) {
        std::vector<analysis::RichRegion> regions;
        if (const auto answers = commands::lastRichScanAnswers(context_.state, *plotKind_)) {
            regions = analysis::findRichRegions(*plotKind_, gene_.bases, answers->minLength, answers->minPercentage);
        }
        analysis::writePlotSvg(gene_.name, static_cast<int>(gene_.bases.size()), plotWindows_, *plotKind_,
                               plotWindow_, plotStep_, regions, out);
    } else {
        analysis::writeMapSvg(sketch_, out);
    }
}

void GeneViewWindow::draw(tui::DrawContext& context)
{
    Dialog::draw(context);
    switch (mode_) {
    case Mode::Sequence: drawSequence(context); break;
    case Mode::Map: drawMap(context); break;
    case Mode::Plot: drawPlot(context); break;
    }
    std::string keys;
    switch (mode_) {
    case Mode::Sequence: keys = " Esc close  / find  n next  g go to  c strand  e enzymes  m map  p plot  F2 save "; break;
    case Mode::Map: keys = " Esc back  F2 save SVG  p plot "; break;
    case Mode::Plot: keys = " Esc back  k next content  p window  F2 save SVG  m map "; break;
    }
    std::string right;
    // A note takes the place of the position or hit display until the next key clears it.
    if (!note_.empty()) {
        right = " " + note_ + " ";
    } else if (mode_ == Mode::Sequence && !rows_.empty()) {
        right = " " + std::to_string(rows_[top_].firstBase) + " of " + std::to_string(gene_.bases.size()) + " ";
        if (currentHit_) {
            const StrandHit& h = hits_[*currentHit_];
            right = " hit " + std::to_string(*currentHit_ + 1) + " of " + std::to_string(hits_.size()) + " at " +
                    std::to_string(h.start) + (h.strand == '-' ? ", other strand " : " ");
        }
    }
    const int bottom = height() - 1;
    const int rightAt = width() - 2 - static_cast<int>(right.size());
    // The key help gives way to the text on the right. At a width of 80, a right text of 12
    // characters starts at column 66, so the help is cut to 63 characters, filling columns 2 to 64
    // and leaving 65 free. A note too long for the frame makes rightAt zero or less: the help
    // shrinks to nothing and the note is not drawn.
    if (static_cast<int>(keys.size()) + 2 > rightAt) {
        keys.resize(static_cast<std::size_t>(std::max(0, rightAt - 3)));
    }
    context.text(2, bottom, keys, tui::Style::DialogFrame);
    if (rightAt > 0) {
        context.text(rightAt, bottom, right, tui::Style::DialogFrame);
    }
}

void GeneViewWindow::drawSequence(tui::DrawContext& context)
{
    const int rows = pageRows();
    const int columns = std::max(0, width() - 2);
    if (gene_.bases.empty()) {
        context.text(2, 1, "(the gene holds no bases)", tui::Style::StaticText);
        return;
    }
    for (int r = 0; r < rows && top_ + static_cast<std::size_t>(r) < rows_.size(); ++r) {
        const ViewRow& row = rows_[top_ + static_cast<std::size_t>(r)];
        const std::string_view text(row.text.data(), std::min<std::size_t>(row.text.size(), static_cast<std::size_t>(columns)));
        context.text(1, 1 + r, text, rowStyle(row.kind));
        if (row.kind != ViewRowKind::Bases && row.kind != ViewRowKind::Complement) {
            continue;
        }
        const int first = row.firstBase;
        const int last = std::min(first + analysis::basesPerLine - 1, static_cast<int>(gene_.bases.size()));
        // Rewrites characters already drawn in another style. The span is clipped to this line's
        // bases, so callers may pass a hit that starts or ends on a neighbouring line. Column 0 is
        // the frame, hence the offset of 1 between x and the index into the text.
        auto paint = [&](int from, int to, tui::Style style) {
            for (int p = std::max(from, first); p <= std::min(to, last); ++p) {
                const int x = 1 + analysis::baseColumn(p - first);
                if (x - 1 < columns) {
                    context.put(x, 1 + r, static_cast<unsigned char>(row.text[static_cast<std::size_t>(x - 1)]), style);
                }
            }
        };
        // Hits on the given strand are shown on the bases, hits on the other on
        // its strand when it is shown, else on the bases too.
        const bool complementRow = row.kind == ViewRowKind::Complement;
        // A hit that starts before this line can still reach into it, so the scan begins one
        // pattern length earlier. With a pattern of 6 and a line from base 61 it begins at 55: a
        // hit at 56 ends at 61 and is painted, while one at 55 ends at 60 and is clipped away.
        // This needs hits_ ordered by start.
        const auto from = std::lower_bound(hits_.begin(), hits_.end(), first - static_cast<int>(pattern_.size()),
                                           [](const StrandHit& h, int p) { return h.start < p; });
        auto shows = [&](const StrandHit& h) {
            const bool reverse = h.strand == '-';
            return complementRow ? reverse : (!reverse || !complement_);
        };
        auto styleOf = [&](const StrandHit& h) {
            // The current hit is recognised by its address, so styleOf must be given a reference
            // into hits_, not a copy.
            return currentHit_ && &hits_[*currentHit_] == &h ? tui::Style::InputSelected : tui::Style::ListSelected;
        };
        for (auto it = from; it != hits_.end() && it->start <= last; ++it) {
            if (shows(*it)) {
                paint(it->start, it->end, styleOf(*it));
            }
        }
        // A hit over the origin of a circular gene goes on from base 1.
        const int length = static_cast<int>(gene_.bases.size());
        // Such a hit has an end beyond the length: with 5000 bases and a pattern of 6, a hit at
        // 4998 ends at 5003 and paints bases 1 to 3. These hits are the last in hits_, so the walk
        // goes backwards and stops at the first one that ends within the gene.
        if (first <= static_cast<int>(pattern_.size())) {
            for (auto it = hits_.rbegin(); it != hits_.rend() && it->end > length; ++it) {
                if (shows(*it)) {
                    paint(1, it->end - length, styleOf(*it));
                }
            }
        }
        // find() and nextHit() also set the mark, to the start of a hit that has its own colour,
        // so the mark is painted only while no hit is current.
        if (!complementRow && markedPosition_ >= first && markedPosition_ <= last && !currentHit_) {
            paint(markedPosition_, markedPosition_, tui::Style::InputSelected);
        }
    }
}

void GeneViewWindow::drawMap(tui::DrawContext& context)
{
    const analysis::MapPage page = analysis::layoutMap(sketch_, std::max(0, width() - 4), std::max(0, height() - 2));
    for (std::size_t r = 0; r < page.rows.size(); ++r) {
        const auto y = static_cast<int>(r);
        // The colour follows from the distance to the line row. With lineRow at 5, rows 1 to 4
        // take the site colour, rows 7 and below the feature colour, and rows 0, 5 and 6 stay
        // plain.
        const tui::Style style = y == page.lineRow ? tui::Style::StaticText
                                 : y < page.lineRow && y > 0 ? tui::Style::LabelShortcut
                                 : y > page.lineRow + 1 ? tui::Style::ClusterShortcut : tui::Style::StaticText;
        context.text(2, 1 + y, page.rows[r], style);
    }
}

void GeneViewWindow::drawPlot(tui::DrawContext& context)
{
    std::vector<analysis::RichRegion> regions;
    if (const auto answers = commands::lastRichScanAnswers(context_.state, *plotKind_)) {
        regions = analysis::findRichRegions(*plotKind_, gene_.bases, answers->minLength, answers->minPercentage);
    }
    // The plot starts at column 2 and is 4 columns narrower than the window, which leaves the
    // frame and one blank column on each side.
    const analysis::PlotPage page = analysis::layoutPlot(plotWindows_, *plotKind_, static_cast<int>(gene_.bases.size()),
                                                         regions, std::max(0, width() - 4), std::max(0, height() - 2));
    for (std::size_t r = 0; r < page.rows.size(); ++r) {
        for (std::size_t x = 0; x < page.rows[r].size(); ++x) {
            context.put(2 + static_cast<int>(x), 1 + static_cast<int>(r), page.rows[r][x], tui::Style::StaticText);
        }
    }
}

void GeneViewWindow::askPosition()
{
    const int length = static_cast<int>(gene_.bases.size());
    if (const std::optional<int> position = askNumber(context_.program, "Go to a Position", "Which position?", 1)) {
        // A position beyond the gene goes to its last base and is not refused.
        goToPosition(std::min(*position, std::max(length, 1)));
    }
}

void GeneViewWindow::askPattern()
{
    workspace::PromptText text;
    if (dialogs::promptText(context_.program, "Find in the Gene", "What is the sequence?", text)) {
        // The returned count is not needed here, as find() leaves its own note when there is no
        // hit.
        find(text.view());
    }
}

void GeneViewWindow::askEnzymes()
{
    workspace::PromptText text;
    if (!dialogs::promptText(context_.program, "Enzymes to Show", "Names, unique or all?", text)) {
        return;
    }
    const std::vector<std::string> unknown = chooseSites(text.view());
    if (!unknown.empty()) {
        std::string names;
        for (const std::string& n : unknown) {
            names += (names.empty() ? "" : ", ") + n;
        }
        tui::messageBox(context_.program, "No enzyme of the table is called " + names + ".", tui::MessageKind::Warning);
    }
}

// Nothing changes until both prompts are answered, so Cancel at either one keeps the earlier plot
// and mode. The kind stays as it was; only k changes it.
void GeneViewWindow::askPlot()
{
    const std::optional<int> window = askNumber(context_.program, "Base Content Plot", "Window (bases, 100)?", 0);
    if (!window) {
        return;
    }
    const std::optional<int> step = askNumber(context_.program, "Base Content Plot", "Step (bases, 10)?", 0);
    if (!step) {
        return;
    }
    // An untouched prompt reads as 0: the default.
    setPlot(*window == 0 ? analysis::defaultPlotWindow : *window, *step == 0 ? analysis::defaultPlotStep : *step,
            *plotKind_);
    mode_ = Mode::Plot;
}

void GeneViewWindow::saveSvg()
{
    const std::optional<std::string> path = dialogs::chooseResultFile(context_.program, dialogs::FileUse::Write);
    if (!path) {
        return;
    }
    const io::WriteResult result = io::writeFileAtomically(*path, [this](std::ostream& out) {
        writeSvg(out);
        return true;
    });
    if (result.failed()) {
        dialogs::showError(context_.program, result.error);
        return;
    }
    // A write that neither failed nor wrote, as when a stop signal cancels it, leaves no note.
    if (result.written()) {
        note_ = "Saved " + *path;
    }
}

bool GeneViewWindow::handleKey(const tui::Event& key)
{
    if (key.type != tui::EventType::Key) {
        return false;
    }
    // Cleared before the key is handled, so a note set by this very key stays on screen until the
    // next one.
    note_.clear();
    const char letter = tui::keyChar(key.key);
    switch (key.key) {
    case tui::kbEsc:
        if (mode_ != Mode::Sequence) {
            mode_ = Mode::Sequence;
        } else {
            endModal(tui::cmCancel);
        }
        return true;
    case tui::kbF2: saveSvg(); return true;
    default: break;
    }
    if (letter == 'm') {
        mode_ = mode_ == Mode::Map ? Mode::Sequence : Mode::Map;
        return true;
    }
    if (letter == 'p') {
        askPlot();
        return true;
    }
    if (mode_ == Mode::Plot && letter == 'k') {
        const auto it = std::find(plotKinds.begin(), plotKinds.end(), plotKind_);
        // After the last kind the modulo leads back to the first; a kind that is not in the list
        // also leads there.
        const std::size_t next = it == plotKinds.end() ? 0 : static_cast<std::size_t>(it - plotKinds.begin() + 1) % plotKinds.size();
        setPlot(plotWindow_, plotStep_, *plotKinds[next]);
        return true;
    }
    // F2, m and p work in all modes. The keys below act on the sequence rows, so the map and the
    // plot pass them to the dialog instead.
    if (mode_ != Mode::Sequence) {
        return Dialog::handleKey(key);
    }
    const long page = pageRows();
    switch (key.key) {
    case tui::kbDown: scrollBy(1); return true;
    case tui::kbUp: scrollBy(-1); return true;
    case tui::kbPgDn: scrollBy(page); return true;
    case tui::kbPgUp: scrollBy(-page); return true;
    case tui::kbHome: scrollTo(0); return true;
    // One past the last row is deliberate input here: scrollTo() brings it back to the last full
    // page.
    case tui::kbEnd: scrollTo(rows_.size()); return true;
    default: break;
    }
    switch (letter) {
    case 'g': askPosition(); return true;
    case '/': askPattern(); return true;
    case 'n': nextHit(); return true;
    case 'c': showComplement(!complement_); return true;
    case 'e': askEnzymes(); return true;
    default: break;
    }
    return Dialog::handleKey(key);
}

// The wheel counts as handled in the map and the plot too, although nothing scrolls there.
bool GeneViewWindow::handleWheel(int steps, tui::Point)
{
    if (mode_ == Mode::Sequence) {
        scrollBy(static_cast<long>(steps) * linesPerWheelStep);
    }
    return true;
}

// An empty slot is answered with a message before a window is built. The window is a local object,
// so its search, enzyme choice and plot settings end when execView() returns.
void showGeneOf(Context& context, workspace::GeneKind kind)
{
    if (!workspace::slotHoldsGene(kind)) {
        tui::messageBox(context.program, "The " + std::string(workspace::geneKindName(kind)) + " slot is empty.",
                        tui::MessageKind::Information);
        return;
    }
    GeneViewWindow window(context, shownGeneOf(context.genes, kind));
    context.program.execView(window);
}

void showGene(Context& context)
{
    if (const std::optional<workspace::GeneKind> kind = chooseGeneKind(context, "Show a Gene", "Show which gene?")) {
        showGeneOf(context, *kind);
    }
}

} // namespace commands
