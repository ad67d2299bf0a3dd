#include "commands/AppCommands.h"

#include "tui/Program.h"
#include "tui/files/DirectoryPicker.h"

namespace commands {

namespace {
constexpr int directoryHistoryList = 1;
}

void changeDirectory()
{
    tui::Program* program = tui::Program::instance();
    if (program == nullptr) {
        return;
    }
    // The dialog changes the current directory itself; how it ended does not matter.
    tui::files::DirectoryPicker dialog(directoryHistoryList);
    if (program->validView(dialog)) {
        program->execView(dialog);
    }
}

} // namespace commands
