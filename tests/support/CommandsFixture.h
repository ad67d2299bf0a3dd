#pragma once

#include "commands/CommandContext.h"
#include "tests/support/HeadlessCommands.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

namespace testsupport {

// A menu command routine, as the command table holds it.
using CommandRoutine = void (*)(commands::Context& context);

// A headless program as HeadlessCommandsTest has it, with the context that the
// application hands every command: this program, the program's genes and
// fresh command values.
template <class Screen = tui::HeadlessBackend>
struct CommandsTest : HeadlessCommandsTest<Screen> {
    commands::CommandState state;
    commands::Context context{this->program, workspace::geneWorkspace, state};
};

// Every slot as it stands counts as saved, so no command asks before it
// replaces or deletes one.
inline void storeAllSlots()
{
    for (const auto kind : {workspace::GeneKind::Fasta, workspace::GeneKind::RawData, workspace::GeneKind::GenBank}) {
        workspace::noteSlotStored(kind, "");
    }
}

} // namespace testsupport
