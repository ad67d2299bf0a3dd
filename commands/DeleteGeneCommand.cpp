#include "commands/WorkspaceCommands.h"

#include <array>
#include <optional>
#include <string_view>

#include "dialogs/ChoiceDialog.h"
#include "workspace/GeneWorkspace.h"

namespace workspace {

namespace {
constexpr std::uint16_t allGenes = 3;
}

void deleteGene()
{
    static constexpr std::array<std::string_view, 4> slots{"~F~ASTA", "~R~aw Data", "~G~enbank", "~A~ll Genes"};
    geneKindChoice = 0;
    const std::optional<std::uint16_t> choice = dialogs::chooseOne(
        {{18, 3, 55, 15}, "Delete a Gene from Memory", {3, 3, 26, 7}, "Which Gene should we Delete?",
         {12, 9, 22, 11}, {25, 9, 35, 11}},
        slots, geneKindChoice);
    if (!choice) {
        return;
    }
    geneKindChoice = *choice;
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
