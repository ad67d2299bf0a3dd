#pragma once

#include <memory>
#include <span>

#include "app/CommandTable.h"
#include "app/WorkspacePanel.h"
#include "tui/Backend.h"
#include "tui/Program.h"

namespace app {

// The application: the menu bar and status line of Helixbench on the layer's
// program context, the workspace panel on the desktop, and the dispatch of
// menu commands to their routines. Exactly one exists, for the whole run.
class GeneApplication : public tui::Program {
public:
    // Takes over the given backend (the terminal, or a headless screen in tests).
    explicit GeneApplication(std::unique_ptr<tui::Backend> backend);
    ~GeneApplication() override;

    // The quit command first asks whether to discard genes not saved (No
    // clears it); F3's command shows the last written file. Then the layer's
    // own handling (quit, menu); then a command of the table runs its routine
    // and the event is cleared. Any other command is left as it is.
    // A routine that fails with an exception is reported in an error box and the
    // program goes on.
    void dispatchCommand(tui::Event& event) override;

    // Replaces the table dispatch reads (a seam for tests); the default is
    // commandTable(). The menu bar always shows commandTable().
    void setRoutines(std::span<const CommandEntry> routines) { routines_ = routines; }

    // The menu bar and status line of the program, on the bounds given.
    std::unique_ptr<tui::MenuBar> buildMenuBar(tui::Rect bounds) override;
    std::unique_ptr<tui::StatusLine> buildStatusLine(tui::Rect bounds) override;

    // Up and Down choose a slot of the workspace panel; Enter shows its gene.
    bool handleDesktopKey(const tui::Event& key) override;

private:
    std::span<const CommandEntry> routines_;
    WorkspacePanel panel_;
};

} // namespace app
