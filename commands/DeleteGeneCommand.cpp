/*
 * Empties one gene slot or all three, after asking about unsaved work. Both commands ask first,
 * then clear the gene and make the slot history forget it, so that mayLoseGene does not later
 * judge the slot by a gene that is gone. A Cancel or a No leaves genes and history as they were.
 */
#include "commands/WorkspaceCommands.h"

#include <array>
#include <optional>
#include <string_view>

#include "dialogs/ChoiceDialog.h"
#include "commands/CommandSteps.h"
#include "dialogs/SharedDialogs.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

namespace commands {

namespace {
// Follows the GeneKind values 0 to 2 and is the index of the last entry of `slots`, so the order
// of that array has to match.
constexpr std::uint16_t allGenes = 3;
}

void deleteGene(Context& context)
{
    static constexpr std::array<std::string_view, 4> slots{"~F~ASTA", "~R~aw Data", "~G~enbank", "~A~ll Genes"};
    std::uint16_t& choice = context.state.geneKindChoice;
    choice = 0;
    const std::optional<std::uint16_t> chosen = dialogs::chooseOne(
        context.program,
        {{18, 3, 55, 15}, "Delete a Gene from Memory", {3, 3, 26, 7}, "Which Gene should we Delete?",
         {12, 9, 22, 11}, {25, 9, 35, 11}},
        slots, choice);
    if (!chosen) {
        return;
    }
    choice = *chosen;
    // All genes at once are asked about together; one that changed since it
    // was saved or loaded is asked about by its name ("Delete it?", No the default).
    if (choice == allGenes ? !dialogs::confirmDiscard(context.program)
                           : !mayLoseGene(context, static_cast<workspace::GeneKind>(choice), "Delete it?")) {
        return;
    }
    using workspace::GeneKind;
    // With allGenes the choice is 3, which equals no kind, so the second half of the test lets
    // each slot through; a choice of 1 clears just the slot whose kind has that value.
    for (const GeneKind kind : {GeneKind::Fasta, GeneKind::RawData, GeneKind::GenBank}) {
        if (choice == static_cast<std::uint16_t>(kind) || choice == allGenes) {
            context.genes.clearSlot(kind);
            workspace::forgetSlot(kind);
        }
    }
}

void newWorkspace(Context& context)
{
    if (dialogs::confirmDiscard(context.program)) {
        context.genes.clear();
        workspace::forgetAllSlots();
    }
}

} // namespace commands
