#pragma once

#include <functional>
#include <memory>
#include <span>

#include "app/CommandTable.h"
#include "app/WorkspacePanel.h"
#include "tui/Backend.h"
#include "tui/Program.h"

namespace commands {
struct CommandState;
struct Context;
}

namespace app {

// The application: the menu bar and status line of Helixbench on the layer's
// program context, the workspace panel on the desktop, and the dispatch of
// menu commands to their routines, each handed the program, the genes and the
// commands' values (commands::Context). Exactly one exists, for the whole run.
class GeneApplication : public tui::Program {
public:
    // Takes over the given backend (the terminal, or a headless screen in tests).
    explicit GeneApplication(std::unique_ptr<tui::Backend> backend);
    ~GeneApplication() override;

    // Replaces the table dispatch reads (a seam for tests); the default is
    // commandTable(). The menu bar always shows commandTable().
    void setRoutines(std::span<const CommandEntry> routines) { routines_ = routines; }

    // The values the commands keep from one run to the next.
    commands::CommandState& commandState() { return *state_; }

    // The menu bar and status line of the program, on the bounds given.
    std::unique_ptr<tui::MenuBar> buildMenuBar(tui::Rect bounds) override;
    std::unique_ptr<tui::StatusLine> buildStatusLine(tui::Rect bounds) override;

    // Up and Down choose a slot of the workspace panel; Enter shows its gene.
    bool handleDesktopKey(const tui::Event& key) override;

protected:
    // The quit command first asks whether to discard genes not saved (No
    // clears it, Yes leaves it to the layer, which ends the run); F3's command
    // shows the last written file; a command of the table runs its routine.
    // Each is then cleared; any other command is left as it is. A routine that
    // fails with an exception is reported in an error box and the program goes on.
    void handleCommand(tui::Event& event) override;

private:
    void runGuarded(const std::function<void(commands::Context&)>& routine);

    std::span<const CommandEntry> routines_;
    std::unique_ptr<commands::CommandState> state_;
    std::unique_ptr<commands::Context> context_;
    WorkspacePanel panel_;
};

} // namespace app
