#include "commands/AppCommands.h"

#include "tui/Program.h"
#include "tui/files/DirectoryPicker.h"

namespace commands {

namespace {
constexpr int directoryHistoryList = 1;
}

void changeDirectory(Context& context)
{
    // The dialog changes the current directory itself; how it ended does not matter.
    tui::files::DirectoryPicker dialog(context.program, directoryHistoryList);
    if (context.program.validView(dialog)) {
        context.program.execView(dialog);
    }
}

} // namespace commands
