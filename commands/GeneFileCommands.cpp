#include "commands/GeneFileCommands.h"

#include <memory>
#include <string>

#include "dialogs/SharedDialogs.h"
#include "dialogs/WorkProgress.h"
#include "genefiles/GeneFileFormat.h"
#include "genefiles/SequenceImport.h"
#include "io/StopSignal.h"
#include "tui/MessageBox.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

namespace genefiles {

using workspace::GeneKind;
using workspace::geneWorkspace;

namespace {

// Copies the slot of `kind` (for FASTA and GenBank with its name or header) from `from` into `to`.
void takeSlot(GeneKind kind, const workspace::GeneWorkspace& from, workspace::GeneWorkspace& to)
{
    switch (kind) {
    case GeneKind::Fasta: to.fastaName = from.fastaName; break;
    case GeneKind::GenBank: to.genBankHeader = from.genBankHeader; break;
    case GeneKind::RawData: break;
    }
    to.sequence(kind) = from.sequence(kind);
}

} // namespace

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
    const WriteResult result = saveGeneFile(kind, geneWorkspace, workspace::resultFilePath());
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
    const bool chosen = dialogs::chooseResultFile(dialogs::FileUse::Read);
    // The slot is emptied whether or not a file was chosen. The GenBank bases
    // stay until the reader reaches them.
    if (kind == GeneKind::GenBank) {
        geneWorkspace.genBankHeader.clear();
    } else {
        geneWorkspace.clearSlot(kind);
    }
    if (!chosen) {
        return;
    }
    const std::string path = workspace::resultFilePath();
    // Read into a copy, so that a read stopped by Esc, Ctrl-C or a signal changes no slot.
    const auto read = std::make_unique<workspace::GeneWorkspace>(geneWorkspace);
    dialogs::ReadProgress progress("Load a Gene");
    const auto loaded = loadGeneFile(kind, path, *read, progress.watcher());
    if (progress.stopped() || stopRequested()) {
        return;
    }
    takeSlot(kind, *read, geneWorkspace);
    if (!loaded) {
        dialogs::showError(loaded.error());
        return;
    }
    workspace::noteSlotStored(kind, path);
    if (loaded.value().truncated) {
        tui::messageBox(truncatedSequenceMessage(), tui::MessageKind::Warning);
    }
}

} // namespace genefiles
