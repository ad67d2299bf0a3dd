#include "tui/MessageBox.h"

#include <algorithm>
#include <string>

#include "tui/Controls.h"
#include "tui/Dialog.h"
#include "tui/Program.h"

namespace tui {

CommandId messageBox(std::string_view text, MessageKind kind)
{
    Program* program = Program::instance();
    if (program == nullptr) {
        return cmCancel;
    }
    const char* title = kind == MessageKind::Error ? "Error" : kind == MessageKind::Warning ? "Warning" : "Information";
    // A text longer than the four lines of the usual box makes it taller, as far
    // as the desktop allows, so that the reason at its end is not cut off.
    constexpr int textWidth = messageBoxWidth - 6;
    constexpr int usualLines = messageBoxHeight - 5;
    const int lines = static_cast<int>(wrapText(text, textWidth).size());
    const int room = std::max(0, program->desktopSize().y - messageBoxHeight);
    const int extra = std::clamp(lines - usualLines, 0, room);
    const int height = messageBoxHeight + extra;
    Dialog box({0, 0, messageBoxWidth, height}, title);
    box.centreWithin(program->desktopSize());
    box.add<StaticText>(Rect{3, 2, messageBoxWidth - 3, height - 3}, std::string(text));
    box.add<Button>(Rect{15, 6 + extra, 25, 8 + extra}, "O~K~", cmOK, true);
    return program->execView(box);
}

bool askYesNo(std::string_view question)
{
    Program* program = Program::instance();
    if (program == nullptr) {
        return false;
    }
    Dialog box({0, 0, messageBoxWidth, messageBoxHeight}, "Confirm");
    box.centreWithin(program->desktopSize());
    box.add<StaticText>(Rect{3, 2, messageBoxWidth - 3, messageBoxHeight - 3}, std::string(question));
    box.add<Button>(Rect{8, 6, 18, 8}, "~Y~es", cmYes);
    auto& no = box.add<Button>(Rect{22, 6, 32, 8}, "~N~o", cmNo, true);
    no.focus();
    return program->execView(box) == cmYes;
}

} // namespace tui
