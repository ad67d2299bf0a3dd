#include "commands/CommandSteps.h"

#include "dialogs/SharedDialogs.h"

namespace commands {

std::optional<workspace::GeneKind> chooseGeneKind(Context& context, std::string_view title, std::string_view label)
{
    context.state.geneKindChoice = 0;
    const std::optional<workspace::GeneKind> kind = dialogs::chooseGeneKind(context.program, title, label);
    if (kind) {
        context.state.geneKindChoice = static_cast<std::uint16_t>(*kind);
    }
    return kind;
}

void noteWritten(Context& context, std::string_view path, std::string_view summary)
{
    context.state.lastWrittenFile = path;
    dialogs::noteWritten(context.program, path, summary);
}

void noteWrittenEmpty(Context& context, std::string_view path, std::string_view text)
{
    context.state.lastWrittenFile = path;
    dialogs::noteWrittenEmpty(context.program, text);
}

} // namespace commands
