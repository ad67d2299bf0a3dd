/*
 * Cuts a gene with enzymes from the table and writes either the fragments of a chosen digest or a
 * summary of the rare cutters. An enzyme is known throughout by its row in the table: the same row
 * indexes the cut positions, passes the filter, stands behind an item of the check list and goes
 * into the digest. Both commands hand the result to writeFileAtomically and reach noteWritten only
 * when the file was written, so an earlier result stays the one to view after a failure or a
 * Cancel.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Digest.h"
#include "analysis/EnzymeTable.h"
#include "analysis/GeneDrawing.h"
#include "analysis/RichScan.h"
#include "batch/GeneTables.h"
#include "commands/AnalysisCommands.h"
#include "commands/CommandSteps.h"
#include "dialogs/ChoiceDialog.h"
#include "dialogs/SharedDialogs.h"
#include "io/AtomicFile.h"
#include "tui/CheckList.h"
#include "tui/Controls.h"
#include "tui/Dialog.h"
#include "tui/Program.h"
#include "util/AsciiCase.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

namespace commands {

namespace {

constexpr std::string_view digestTitle = "Digest";

// The rows of the table the filter leaves, in table order.
std::vector<std::size_t> filteredEnzymes(Context& context, const analysis::CutPositionTable& cuts,
                                         bool& cancelled)
{
    static constexpr std::array<std::string_view, 4> filters{"~A~ll 93 enzymes", "~U~nique cutters",
                                                             "Cutters of at ~m~ost N sites", "By ~n~ame"};
    const std::optional<std::uint16_t> filter = dialogs::chooseOne(
        context.program,
        {{16, 3, 60, 15}, digestTitle, {3, 3, 40, 7}, "Which enzymes to list?", {10, 9, 20, 11}, {23, 9, 33, 11}},
        filters);
    // Kept apart from an empty result: the caller ends silently on a Cancel, but shows a message
    // when the filter leaves no row.
    cancelled = !filter;
    std::vector<std::size_t> rows;
    if (!filter) {
        return rows;
    }
    int most = 0;
    std::string part;
    if (*filter == 2 || *filter == 3) {
        workspace::PromptText text;
        if (!dialogs::promptText(context.program, digestTitle,
                                 *filter == 2 ? "At most how many sites?" : "Name or part of it?", text)) {
            cancelled = true;
            return rows;
        }
        if (*filter == 2) {
            most = analysis::readPromptNumber(text.view()).value;
        } else {
            const std::string typed(text.view());
            // Cuts trailing blanks, then leading ones, so " Eco " becomes "eco". For blanks alone
            // find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an empty part;
            // that is found in every name, so the whole table is kept.
            part = util::lowerAscii(typed.substr(0, typed.find_last_not_of(' ') + 1));
            part.erase(0, part.find_first_not_of(' '));
        }
    }
    const analysis::EnzymeTable& table = analysis::enzymeTable();
    for (std::size_t e = 0; e < table.size(); ++e) {
        const std::size_t sites = cuts[e].size();
        // For "at most N" an enzyme that does not cut is left out: N = 2 keeps those with 1 or 2
        // sites. A negative N is raised to 0 before the cast, which would otherwise turn it into a
        // huge unsigned limit; 0 keeps no row.
        const bool kept = *filter == 0   ? true
                          : *filter == 1 ? sites == 1
                          : *filter == 2 ? sites >= 1 && sites <= static_cast<std::size_t>(std::max(most, 0))
                                         : util::lowerAscii(std::string(analysis::enzymeName(table[e]))).find(part) !=
                                               std::string::npos;
        if (kept) {
            rows.push_back(e);
        }
    }
    return rows;
}

} // namespace

void digestGene(Context& context)
{
    const std::optional<workspace::GeneKind> kind = chooseFilledGene(context, digestTitle, "Digest which gene?");
    if (!kind) {
        return;
    }
    // `bases` below is a view taken from this local buffer, so the buffer has to live until the
    // fragments are made.
    const workspace::SequenceBuffer gene = context.genes.sequence(*kind);
    const workspace::Topology topology = context.genes.topology(*kind);
    const std::string_view bases = gene.sequence();
    // Found for the whole table before any filter is asked for, because the filter and the site
    // counts in the check list both need them.
    const analysis::CutPositionTable cuts = analysis::findAllCutPositions(bases, analysis::NonBases::AsInGene, topology);
    bool cancelled = false;
    const std::vector<std::size_t> listed = filteredEnzymes(context, cuts, cancelled);
    if (cancelled) {
        return;
    }
    if (listed.empty()) {
        dialogs::showError(context.program, "No enzyme of the table is left by that choice.");
        return;
    }
    std::vector<std::string> items;
    // Items are added in the order of `listed`, so item i describes row listed[i]; the reading of
    // the checks below relies on this.
    for (const std::size_t e : listed) {
        const analysis::EnzymeEntry& entry = analysis::enzymeTable()[e];
        std::string name(analysis::enzymeName(entry));
        // Pads short names to 10 characters so that the site counts line up; the max keeps a
        // longer name from being cut off.
        name.resize(std::max<std::size_t>(name.size(), 10), ' ');
        const std::size_t sites = cuts[e].size();
        items.push_back(name + " " + std::to_string(sites) + (sites == 1 ? " site" : " sites"));
    }
    tui::Dialog dialog({14, 1, 66, 21}, std::string(digestTitle));
    // The reference is read again after the dialog has closed, which works because `dialog` lives
    // to the end of the function.
    auto& list = dialog.add<tui::CheckList>(tui::Rect{3, 3, 49, 15}, items);
    dialog.add<tui::Label>(tui::Rect{2, 2, 40, 3}, "~E~nzymes (Space checks one):", &list);
    dialog.add<tui::Button>(tui::Rect{14, 16, 24, 18}, "~O~k", tui::cmOK, true);
    dialog.add<tui::Button>(tui::Rect{27, 16, 37, 18}, "Cancel", tui::cmCancel);
    if (context.program.execView(dialog) == tui::cmCancel) {
        return;
    }
    std::vector<std::size_t> chosen;
    for (const std::size_t i : list.checkedItems()) {
        // Turns a place in the list back into a table row: with rows 4, 9 and 20 listed, a check
        // on item 1 gives row 9.
        chosen.push_back(listed[i]);
    }
    if (chosen.empty()) {
        dialogs::showError(context.program, "No enzyme was checked.");
        return;
    }
    // Asked last, once there is something to digest, so a Cancel at an earlier step never gets as
    // far as a file name.
    const std::optional<dialogs::ChosenResultFile> file = dialogs::chooseResultFileAndLayout(context.program);
    if (!file) {
        return;
    }
    const std::string* path = &file->path;
    analysis::DigestHeading heading;
    heading.gene = analysis::geneSketchOf(context.genes, *kind).name;
    // Taken from the same bases that are cut below, so the heading and the fragments describe one
    // sequence. The heading goes into the text layout alone.
    heading.length = static_cast<int>(bases.size());
    heading.topology = topology;
    heading.enzymes = chosen;
    // Made once, before the file is written, since both layouts and the closing count use the same
    // list.
    const std::vector<analysis::Fragment> fragments = analysis::digestFragments(bases, chosen, topology);
    const bool table = file->layout == dialogs::ResultLayout::Table;
    const io::WriteResult result = io::writeFileAtomically(*path, [&](std::ostream& out) {
        if (table) {
            batch::writeGeneFragmentTable(context.genes, *kind, fragments, out);
        } else {
            analysis::writeDigest(heading, fragments, out);
        }
        return true;
    });
    if (!result.written()) {
        // Failed: said; stopped by a signal: the program is ending, and nothing was written.
        if (result.failed()) {
            dialogs::showError(context.program, result.error);
        }
        return;
    }
    const std::string counted =
        std::to_string(fragments.size()) + (fragments.size() == 1 ? " fragment" : " fragments");
    noteWritten(context, *path, table ? "a TSV table of " + counted + "." : counted + ".");
}

void listCutters(Context& context)
{
    constexpr std::string_view title = "Unique Cutters";
    const std::optional<workspace::GeneKind> kind = chooseFilledGene(context, title, "Search which gene?");
    if (!kind) {
        return;
    }
    const workspace::SequenceBuffer gene = context.genes.sequence(*kind);
    const workspace::Topology topology = context.genes.topology(*kind);
    // Asked before the search, unlike in digestGene, because no prompt here depends on the site
    // counts; a Cancel then costs no search.
    const std::optional<std::string> path = dialogs::chooseResultFile(context.program, dialogs::FileUse::Write);
    if (!path) {
        return;
    }
    const analysis::CutPositionTable cuts =
        analysis::findAllCutPositions(gene.sequence(), analysis::NonBases::AsInGene, topology);
    const analysis::CutterSummary summary = analysis::summarizeCutters(cuts);
    const io::WriteResult result = io::writeFileAtomically(*path, [&](std::ostream& out) {
        // Takes the cut positions besides the summary, which was itself derived from them, so the
        // two have to come from the same search.
        analysis::writeCutterSummary(summary, cuts, out);
        return true;
    });
    if (!result.written()) {
        // Failed: said; stopped by a signal: the program is ending, and nothing was written.
        if (result.failed()) {
            dialogs::showError(context.program, result.error);
        }
        return;
    }
    // Reports the sizes of the three groups, for example "5 unique, 3 double and 1 triple
    // cutters."
    noteWritten(context, *path,
                std::to_string(summary.unique.size()) + " unique, " + std::to_string(summary.twice.size()) +
                    " double and " + std::to_string(summary.thrice.size()) + " triple cutters.");
}

} // namespace commands
