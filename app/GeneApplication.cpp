/*
 * Connects the menu commands to their routines on top of tui::Program. The menu bar, the status
 * line and the desktop's Enter key all produce command numbers, and handleCommand maps each number
 * it knows to a routine, run through runGuarded with the one shared context_. That context is
 * built from this program, the global gene workspace and the commands' state, so it serves every
 * command of the run.
 */
#include "app/GeneApplication.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "commands/AppCommands.h"
#include "commands/CommandContext.h"
#include "commands/GeneView.h"
#include "dialogs/SharedDialogs.h"
#include "tui/MessageBox.h"
#include "workspace/GeneWorkspace.h"

namespace app {

// The context is built from *state_, so state_ has to exist first. Members are initialised in the
// order the class declares them, which puts state_ before context_.
GeneApplication::GeneApplication(std::unique_ptr<tui::Backend> backend)
    : tui::Program(std::move(backend)), routines_(commandTable()),
      state_(std::make_unique<commands::CommandState>()),
      context_(std::make_unique<commands::Context>(commands::Context{*this, workspace::geneWorkspace, *state_}))
{
    installBars();
    setBackdrop(&panel_);
}

// The base class outlives panel_, which is destroyed with this class's members, so the backdrop
// pointer is taken back before that happens.
GeneApplication::~GeneApplication()
{
    setBackdrop(nullptr);
}

// Only exceptions derived from std::exception end here in a message box; any other type passes on
// to the caller.
void GeneApplication::runGuarded(const std::function<void(commands::Context&)>& routine)
{
    try {
        routine(*context_);
    } catch (const std::exception& e) {
        tui::messageBox(*this, e.what());
    }
}

void GeneApplication::handleCommand(tui::Event& event)
{
    // Every way to the end (Alt-X, File Exit, the status line, Ctrl-C) comes here as the quit command.
    if (event.isCommand(tui::cmQuit)) {
        if (!dialogs::confirmDiscard(*this)) {
            event.clear();
        }
        return;
    }
    if (event.isCommand(cmViewLastResult)) {
        runGuarded(commands::viewLastResult);
        event.clear();
        return;
    }
    if (event.isCommand(cmShowPanelGene)) {
        runGuarded([this](commands::Context& context) { commands::showGeneOf(context, panel_.selectedSlot()); });
        event.clear();
        return;
    }
    if (event.type != tui::EventType::Command) {
        return;
    }
    // Searched from the top, so the first row with the number wins. A number found nowhere leaves
    // the event uncleared.
    for (const CommandEntry& entry : routines_) {
        if (entry.number == event.command) {
            runGuarded(entry.routine);
            event.clear();
            return;
        }
    }
}

std::unique_ptr<tui::MenuBar> GeneApplication::buildMenuBar(tui::Rect bounds)
{
    std::vector<tui::Menu> menus;
    for (std::string_view title : menuTitles()) {
        menus.push_back({std::string(title), {}});
    }
    for (const CommandEntry& entry : commandTable()) {
        std::vector<tui::MenuItem>& items = menus[static_cast<std::size_t>(entry.menu)].items;
        if (entry.lineBefore) {
            items.push_back(tui::MenuItem::line());
        }
        items.push_back({std::string(entry.label), "", tui::kbNoKey, entry.number});
    }
    // The layer's own quit ends the File menu, with its key.
    menus[static_cast<std::size_t>(MenuTitle::file)].items.push_back({"E~x~it", "Alt-X", tui::kbAltX, tui::cmQuit});
    return std::make_unique<tui::MenuBar>(bounds, std::move(menus));
}

std::unique_ptr<tui::StatusLine> GeneApplication::buildStatusLine(tui::Rect bounds)
{
    return std::make_unique<tui::StatusLine>(
        bounds, std::vector<tui::StatusItem>{{"~Alt-X~ Exit", tui::kbAltX, tui::cmQuit},
                                             {"~F10~ Menu Bar", tui::kbF10, tui::cmMenu},
                                             {"~F3~ View", tui::kbF3, cmViewLastResult},
                                             {"~F4~ Gene", tui::kbF4, cmShowPanelGene}});
}

bool GeneApplication::handleDesktopKey(const tui::Event& key)
{
    switch (key.key) {
    case tui::kbUp: panel_.moveSelection(-1); return true;
    case tui::kbDown: panel_.moveSelection(1); return true;
    case tui::kbEnter: {
        // Enter sends the command that F4 sends instead of calling the routine itself, so both
        // keys show the gene in one way.
        tui::Event show = tui::Event::commandEvent(cmShowPanelGene);
        dispatchCommand(show);
        return true;
    }
    default: return false;
    }
}

} // namespace app
