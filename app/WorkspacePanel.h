#pragma once

#include <string>
#include <vector>

#include "tui/View.h"
#include "workspace/GeneWorkspace.h"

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

    // The slot chosen with Up and Down on the desktop (drawn highlighted), which
    // Enter and F4 show; FASTA at first. The choice stays within the three slots.
    workspace::GeneKind selectedSlot() const { return selected_; }
    void moveSelection(int by);

    void draw(tui::DrawContext& context) override;

private:
    workspace::GeneKind selected_ = workspace::GeneKind::Fasta;
};

} // namespace app
