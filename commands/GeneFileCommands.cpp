#include "commands/GeneFileCommands.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/CommandSteps.h"
#include "dialogs/ChoiceDialog.h"
#include "dialogs/SharedDialogs.h"
#include "dialogs/WorkProgress.h"
#include "genefiles/GeneFileFormat.h"
#include "genefiles/SequenceImport.h"
#include "genefiles/StandardFormats.h"
#include "io/StopSignal.h"
#include "tui/MessageBox.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

namespace commands {

using workspace::GeneKind;

namespace {

// The layouts Save offers: the three of the slots, in their place and with
// FASTA the default, then the standard FASTA and GenBank that other tools read.
constexpr std::array<std::string_view, 5> saveLayouts{"~F~ASTA", "~R~aw Data", "~G~enbank", "FASTA (~s~tandard)",
                                                       "GenBank (s~t~andard)"};

struct SaveChoice {
    GeneKind kind;
    bool standard;
};

std::optional<SaveChoice> chooseSaveLayout(Context& context)
{
    context.state.geneKindChoice = 0;
    const std::optional<std::uint16_t> chosen = dialogs::chooseOne(
        context.program,
        {{18, 3, 55, 16}, "Save a Gene", {3, 3, 28, 8}, "Gene Type to Save", {12, 10, 22, 12}, {25, 10, 35, 12}},
        saveLayouts);
    if (!chosen) {
        return std::nullopt;
    }
    const SaveChoice choice = *chosen == 3   ? SaveChoice{GeneKind::Fasta, true}
                              : *chosen == 4 ? SaveChoice{GeneKind::GenBank, true}
                                             : SaveChoice{static_cast<GeneKind>(*chosen), false};
    context.state.geneKindChoice = static_cast<std::uint16_t>(choice.kind);
    return choice;
}

// A file that holds more than the gene (more records, or more bases: a gene
// read as the first of several records or cut at 14000 bases) is replaced
// only after a question with the numbers, No the default.
bool mayReplaceWhatTheFileHolds(Context& context, const std::string& path, int geneBases)
{
    const genefiles::FileHoldings holdings = genefiles::fileHoldings(path);
    if (holdings.records <= 1 && holdings.bases <= static_cast<std::uint64_t>(geneBases)) {
        return true;
    }
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string records = std::to_string(holdings.records) + (holdings.records == 1 ? " record" : " records");
    return tui::askYesNo(context.program, name + " holds " + records + " and " + std::to_string(holdings.bases) +
                                              " bases; the gene has " + std::to_string(geneBases) + ". Replace it?");
}

} // namespace

void saveGene(Context& context)
{
    const std::optional<SaveChoice> choice = chooseSaveLayout(context);
    if (!choice) {
        return;
    }
    const std::optional<GeneKind> kind = choice->kind;
    const std::optional<std::string> path = dialogs::chooseResultFile(context.program, dialogs::FileUse::Write);
    if (!path || !mayReplaceWhatTheFileHolds(context, *path, context.genes.sequence(*kind).length())) {
        return;
    }
    // The writer replaces the file only once every byte is on disk, so a
    // failure leaves the old file as it was; the workspace is only read.
    const io::WriteResult result = choice->standard ? genefiles::saveStandardGeneFile(*kind, context.genes, *path)
                                                    : genefiles::saveGeneFile(*kind, context.genes, *path);
    if (result.failed()) {
        dialogs::showError(context.program, result.error);
        return;
    }
    if (!result.written()) {
        return; // a stop signal cancelled it: the gene is still unsaved, for its rescue
    }
    workspace::noteSlotStored(*kind, *path);
    const int bases = context.genes.sequence(*kind).length();
    noteWritten(context, *path,
                "the " + std::string(workspace::geneKindName(*kind)) + " gene, " + std::to_string(bases) +
                    (bases == 1 ? " base." : " bases."));
}

void loadGene(Context& context)
{
    const std::optional<GeneKind> kind = chooseGeneKind(context, "Load a Gene", "Type of Gene to Load?");
    if (!kind || !mayLoseGene(context, *kind)) {
        return;
    }
    // The slot keeps its gene until a file has been chosen and read whole; a
    // read stopped by Esc, Ctrl-C or a signal changes nothing.
    const std::optional<std::string> path = dialogs::chooseResultFile(context.program, dialogs::FileUse::Read);
    if (!path) {
        return;
    }
    dialogs::ReadProgress progress(context.program, "Load a Gene");
    const auto loaded = genefiles::loadGeneFile(*kind, *path, context.genes, progress.watcher());
    progress.close();
    if (progress.stopped() || io::stopRequested()) {
        return;
    }
    if (!loaded) {
        dialogs::showError(context.program, loaded.error());
        return;
    }
    workspace::noteSlotStored(*kind, *path, loaded.value().truncated || loaded.value().furtherRecords > 0);
    if (const std::string notes = genefiles::importMessage(loaded.value()); !notes.empty()) {
        tui::messageBox(context.program, notes, tui::MessageKind::Warning);
    }
}

} // namespace commands
