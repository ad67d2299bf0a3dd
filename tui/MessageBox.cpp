#include "tui/MessageBox.h"

#include <algorithm>
#include <string>

#include "tui/Controls.h"
#include "tui/Dialog.h"
#include "tui/Program.h"

namespace tui {

namespace {

// Rows added to the usual box for `text`: a text longer than its four lines
// makes the box taller, as far as the desktop allows, so that its end (the
// reason, the question) is not cut off.
int extraRows(std::string_view text, const Program& program)
{
    constexpr int textWidth = messageBoxWidth - 6;
    constexpr int usualLines = messageBoxHeight - 5;
    const int lines = static_cast<int>(wrapText(text, textWidth).size());
    const int room = std::max(0, program.desktopSize().y - messageBoxHeight);
    return std::clamp(lines - usualLines, 0, room);
}

} // namespace

CommandId messageBox(Program& program, std::string_view text, MessageKind kind)
{
    const char* title = kind == MessageKind::Error ? "Error" : kind == MessageKind::Warning ? "Warning" : "Information";
    const int extra = extraRows(text, program);
    const int height = messageBoxHeight + extra;
    Dialog box({0, 0, messageBoxWidth, height}, title);
    box.centreWithin(program.desktopSize());
    box.add<StaticText>(Rect{3, 2, messageBoxWidth - 3, height - 3}, std::string(text));
    box.add<Button>(Rect{15, 6 + extra, 25, 8 + extra}, "O~K~", cmOK, true);
    return program.execView(box);
}

bool askYesNo(Program& program, std::string_view question)
{
    const int extra = extraRows(question, program);
    const int height = messageBoxHeight + extra;
    Dialog box({0, 0, messageBoxWidth, height}, "Confirm");
    box.centreWithin(program.desktopSize());
    box.add<StaticText>(Rect{3, 2, messageBoxWidth - 3, height - 3}, std::string(question));
    box.add<Button>(Rect{8, 6 + extra, 18, 8 + extra}, "~Y~es", cmYes);
    auto& no = box.add<Button>(Rect{22, 6 + extra, 32, 8 + extra}, "~N~o", cmNo, true);
    no.focus();
    return program.execView(box) == cmYes;
}

} // namespace tui
