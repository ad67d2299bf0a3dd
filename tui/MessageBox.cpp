#include "tui/MessageBox.h"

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
    Dialog box({0, 0, messageBoxWidth, messageBoxHeight}, title);
    box.centreWithin(program->desktopSize());
    box.add<StaticText>(Rect{3, 2, messageBoxWidth - 3, messageBoxHeight - 3}, std::string(text));
    box.add<Button>(Rect{15, 6, 25, 8}, "O~K~", cmOK, true);
    return program->execView(box);
}

} // namespace tui
