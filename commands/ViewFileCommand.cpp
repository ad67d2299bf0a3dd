/*
 * Shows a file in the viewer, either the one a command last wrote or one picked in a dialog. Both
 * ways end in showFile, which reports a failed open in an error box and otherwise runs the viewer.
 */
#include "commands/AppCommands.h"

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "dialogs/SharedDialogs.h"
#include "io/FileResult.h"
#include "tui/MessageBox.h"
#include "tui/Program.h"
#include "tui/files/FileViewer.h"

namespace commands {

namespace {

void showFile(tui::Program& program, const std::string& path)
{
    tui::files::FileViewer viewer(path, [&program] { return program.escapePressed(); });
    if (!viewer.isOpen()) {
        if (viewer.openError() == ECANCELED) {
            return;  // Esc while a compressed file was being decompressed
        }
        // The order of the tests matters: damage is reported first, then a system error by its
        // errno. With neither set, the open was refused because of what the path is, and the file
        // mode supplies the reason.
        const io::FileError error =
            !viewer.damage().empty() ? io::FileError::damaged(path, viewer.damage())
            : viewer.openError() != 0
                ? io::FileError::system(io::FileAction::read, path, viewer.openError())
                : io::FileError::refused(io::FileAction::read, path, io::notRegularFileReason(viewer.fileMode()));
        dialogs::showError(program, io::fileMessage(error));
        return;
    }
    // The two empty outcomes differ: nothing means Cancel, while an empty string means OK with
    // only blanks typed.
    viewer.setTextPrompt([&program]() -> std::optional<std::string> {
        workspace::PromptText text;
        if (!dialogs::promptText(program, "Find in the File", "What text?", text)) {
            return std::nullopt;
        }
        // The prompt's blanks around the text are no part of it.
        const std::string_view typed = text.view();
        const std::size_t first = typed.find_first_not_of(' ');
        if (first == std::string_view::npos) {
            return std::string();
        }
        // A character other than a blank exists here, so the backward search cannot fail. For "
        // ATG  " first is 2 and the last is 4, giving a length of 3.
        return std::string(typed.substr(first, typed.find_last_not_of(' ') - first + 1));
    });
    program.execView(viewer);
}

} // namespace

void viewLastResult(Context& context)
{
    const std::string& path = context.state.lastWrittenFile;
    if (path.empty()) {
        tui::messageBox(context.program, "No command has written a file yet. File, View a File opens any file.",
                        tui::MessageKind::Information);
        return;
    }
    showFile(context.program, path);
}

void viewAFile(Context& context)
{
    if (const std::optional<std::string> path = dialogs::chooseFileToView(context.program)) {
        showFile(context.program, *path);
    }
}

} // namespace commands
