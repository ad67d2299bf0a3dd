/*
 * Asks for a gene kind, then for its shape, and stores the answer in the workspace; leaving either
 * dialog without an answer ends the command with nothing changed.
 */
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/CommandSteps.h"
#include "commands/WorkspaceCommands.h"
#include "dialogs/ChoiceDialog.h"
#include "tui/Program.h"
#include "tui/StatusLine.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

namespace commands {

void chooseTopology(Context& context)
{
    constexpr std::string_view title = "Topology";
    const std::optional<workspace::GeneKind> kind = chooseGeneKind(context, title, "Which gene?");
    if (!kind) {
        return;
    }
    // The order counts: index 1 is the circular entry, both for the preselection below and where
    // the answer is read back.
    static constexpr std::array<std::string_view, 2> shapes{"~L~inear", "~C~ircular (a plasmid)"};
    const bool circular = context.genes.circular(*kind);
    const std::optional<std::uint16_t> shape = dialogs::chooseOne(
        context.program,
        {{18, 4, 55, 14}, title, {3, 3, 32, 5}, "Linear or circular?", {8, 7, 18, 9}, {21, 7, 31, 9}}, shapes,
        circular ? 1 : 0);
    if (!shape) {
        return;
    }
    const workspace::Topology chosen = *shape == 1 ? workspace::Topology::Circular : workspace::Topology::Linear;
    // A gene never said to be circular stays as it was when it is called linear.
    if (chosen == workspace::Topology::Circular || circular) {
        context.genes.setTopology(*kind, chosen);
    }
    // The note appears even when setTopology was skipped, so calling an already linear gene linear
    // still gets an answer on the status line.
    context.program.statusLine()->setNote("The " + std::string(workspace::geneKindName(*kind)) + " gene is " +
                                          std::string(*shape == 1 ? "circular." : "linear."));
}

} // namespace commands
