#pragma once

#include "commands/CommandContext.h"
#include "tests/support/HeadlessCommands.h"
#include "workspace/GeneWorkspace.h"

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

} // namespace testsupport
