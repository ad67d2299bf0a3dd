#include "commands/GeneFileCommands.h"

#include <optional>
#include <string>

#include "commands/CommandSteps.h"
#include "dialogs/SharedDialogs.h"
#include "dialogs/WorkProgress.h"
#include "genefiles/GeneFileFormat.h"
#include "genefiles/SequenceImport.h"
#include "io/StopSignal.h"
#include "tui/MessageBox.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

namespace commands {

using workspace::GeneKind;

void saveGene(Context& context)
{
    const std::optional<GeneKind> kind = chooseGeneKind(context, "Save a Gene", "Gene Type to Save");
    if (!kind) {
        return;
    }
    const std::optional<std::string> path = dialogs::chooseResultFile(context.program, dialogs::FileUse::Write);
    if (!path) {
        return;
    }
    // The writer replaces the file only once every byte is on disk, so a
    // failure leaves the old file as it was; the workspace is only read.
    const io::WriteResult result = genefiles::saveGeneFile(*kind, context.genes, *path);
    if (result.failed()) {
        dialogs::showError(context.program, result.error);
        return;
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
    if (!kind) {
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
    workspace::noteSlotStored(*kind, *path);
    if (const std::string notes = genefiles::importMessage(loaded.value()); !notes.empty()) {
        tui::messageBox(context.program, notes, tui::MessageKind::Warning);
    }
}

} // namespace commands
