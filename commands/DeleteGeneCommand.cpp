#include "commands/WorkspaceCommands.h"

#include <array>
#include <optional>
#include <string_view>

#include "dialogs/ChoiceDialog.h"
#include "dialogs/SharedDialogs.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

namespace commands {

namespace {
constexpr std::uint16_t allGenes = 3;
}

void deleteGene()
{
    static constexpr std::array<std::string_view, 4> slots{"~F~ASTA", "~R~aw Data", "~G~enbank", "~A~ll Genes"};
    workspace::geneKindChoice = 0;
    const std::optional<std::uint16_t> choice = dialogs::chooseOne(
        {{18, 3, 55, 15}, "Delete a Gene from Memory", {3, 3, 26, 7}, "Which Gene should we Delete?",
         {12, 9, 22, 11}, {25, 9, 35, 11}},
        slots, workspace::geneKindChoice);
    if (!choice) {
        return;
    }
    workspace::geneKindChoice = *choice;
    // One gene is named by the choice itself; all of them at once could hold
    // one the user forgot to save.
    if (workspace::geneKindChoice == allGenes && !dialogs::confirmDiscard()) {
        return;
    }
    for (const workspace::GeneKind kind : {workspace::GeneKind::Fasta, workspace::GeneKind::RawData, workspace::GeneKind::GenBank}) {
        if (workspace::geneKindChoice == static_cast<std::uint16_t>(kind) || workspace::geneKindChoice == allGenes) {
            workspace::geneWorkspace.clearSlot(kind);
            workspace::forgetSlot(kind);
        }
    }
}

void newWorkspace()
{
    if (dialogs::confirmDiscard()) {
        workspace::clearWorkspace();
    }
}

} // namespace commands
