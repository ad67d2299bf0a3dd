#include "commands/GeneFileCommands.h"

#include <string>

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
using workspace::geneWorkspace;

void saveGene()
{
    if (!dialogs::chooseGeneKind("Save a Gene", "Gene Type to Save")) {
        return;
    }
    if (!dialogs::chooseResultFile(dialogs::FileUse::Write)) {
        return;
    }
    // The writer replaces the file only once every byte is on disk, so a
    // failure leaves the old file as it was; the workspace is only read.
    const GeneKind kind = workspace::chosenGeneKind();
    const io::WriteResult result = genefiles::saveGeneFile(kind, geneWorkspace, workspace::resultFilePath());
    if (result.failed()) {
        dialogs::showError(result.error);
        return;
    }
    workspace::noteSlotStored(kind, workspace::resultFilePath());
    const int bases = geneWorkspace.sequence(kind).length();
    dialogs::noteWritten("the " + std::string(workspace::geneKindName(kind)) + " gene, " + std::to_string(bases) +
                         (bases == 1 ? " base." : " bases."));
}

void loadGene()
{
    if (!dialogs::chooseGeneKind("Load a Gene", "Type of Gene to Load?")) {
        return;
    }
    const GeneKind kind = workspace::chosenGeneKind();
    // The slot keeps its gene until a file has been chosen and read whole; a
    // read stopped by Esc, Ctrl-C or a signal changes nothing.
    if (!dialogs::chooseResultFile(dialogs::FileUse::Read)) {
        return;
    }
    const std::string path = workspace::resultFilePath();
    dialogs::ReadProgress progress("Load a Gene");
    const auto loaded = genefiles::loadGeneFile(kind, path, geneWorkspace, progress.watcher());
    progress.close();
    if (progress.stopped() || io::stopRequested()) {
        return;
    }
    if (!loaded) {
        dialogs::showError(loaded.error());
        return;
    }
    workspace::noteSlotStored(kind, path);
    if (const std::string notes = genefiles::importMessage(loaded.value()); !notes.empty()) {
        tui::messageBox(notes, tui::MessageKind::Warning);
    }
}

} // namespace commands
