#include "commands/WorkspaceCommands.h"

#include <string>
#include <vector>

#include "tui/Controls.h"
#include "tui/Dialog.h"
#include "tui/Program.h"
#include "workspace/GeneWorkspace.h"

namespace workspace {

namespace {
constexpr std::uint16_t allGenes = 3;
}

void deleteGene()
{
    tui::Dialog dialog({18, 3, 55, 15}, "Delete a Gene from Memory");
    auto& choice = dialog.add<tui::RadioButtons>(
        tui::Rect{3, 3, 26, 7}, std::vector<std::string>{"~F~ASTA", "~R~aw Data", "~G~enbank", "~A~ll Genes"});
    dialog.add<tui::Label>(tui::Rect{2, 2, 30, 3}, "Which Gene should we Delete?", &choice);
    dialog.add<tui::Button>(tui::Rect{12, 9, 22, 11}, "~O~k", tui::cmOK, true);
    dialog.add<tui::Button>(tui::Rect{25, 9, 35, 11}, "Cancel", tui::cmCancel);

    geneKindChoice = 0;
    choice.setValue(geneKindChoice);
    if (tui::Program::current().execView(dialog) == tui::cmCancel) {
        return;
    }
    geneKindChoice = choice.value();
    if (geneKindChoice == 0 || geneKindChoice == allGenes) {
        geneWorkspace.clearSlot(GeneKind::Fasta);
    }
    if (geneKindChoice == 1 || geneKindChoice == allGenes) {
        geneWorkspace.clearSlot(GeneKind::RawData);
    }
    if (geneKindChoice == 2 || geneKindChoice == allGenes) {
        geneWorkspace.clearSlot(GeneKind::GenBank);
    }
}

} // namespace workspace
