#pragma once

#include <string>
#include <vector>

#include "tui/View.h"

namespace app {

// The genes in memory, on the desktop beneath every dialog: a framed box along
// the desktop's bottom with one row per slot (kind, name, length in bases, the
// file it came from or was last saved to, and whether it changed since it was
// last saved or loaded). It reads the workspace at every drawing, so it follows
// every command, and it never takes the focus or input.
class WorkspacePanel : public tui::View {
public:
    WorkspacePanel() : View({0, 0, 0, 0}) {}

    // The three rows as shown in a panel `width` cells wide (frame included):
    // each row exactly width - 4 characters.
    static std::vector<std::string> rows(int width);

    static constexpr int panelHeight = 5;

    void draw(tui::DrawContext& context) override;
};

} // namespace app
