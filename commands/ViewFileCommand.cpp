#include "commands/AppCommands.h"

#include <string>

#include "dialogs/SharedDialogs.h"
#include "io/FileResult.h"
#include "tui/MessageBox.h"
#include "tui/Program.h"
#include "tui/files/FileViewer.h"
#include "workspace/GeneWorkspace.h"

namespace commands {

namespace {

void showFile(const std::string& path)
{
    tui::Program* program = tui::Program::instance();
    if (program == nullptr) {
        return;
    }
    tui::files::FileViewer viewer(path);
    if (!viewer.isOpen()) {
        dialogs::showError(viewer.openError() != 0
                               ? io::cannotReadMessage(path, viewer.openError())
                               : io::cannotMessage("read", path, io::notRegularFileReason(viewer.fileMode())));
        return;
    }
    program->execView(viewer);
}

} // namespace

void viewLastResult()
{
    const std::string& path = dialogs::lastWrittenFile();
    if (path.empty()) {
        tui::messageBox("No command has written a file yet. File, View a File opens any file.",
                        tui::MessageKind::Information);
        return;
    }
    showFile(path);
}

void viewAFile()
{
    if (dialogs::chooseResultFile(dialogs::FileUse::Read)) {
        showFile(workspace::resultFilePath());
    }
}

} // namespace commands
