#include "app/GeneApplication.h"

#include <exception>
#include <string>
#include <vector>

#include "tui/MessageBox.h"

namespace app {

GeneApplication::GeneApplication(std::unique_ptr<tui::Backend> backend)
    : tui::Program(std::move(backend)), routines_(commandTable())
{
    installBars();
}

void GeneApplication::dispatchCommand(tui::Event& event)
{
    tui::Program::dispatchCommand(event);
    if (event.type != tui::EventType::Command) {
        return;
    }
    for (const CommandEntry& entry : routines_) {
        if (entry.number == event.command) {
            try {
                entry.routine();
            } catch (const std::exception& e) {
                tui::messageBox(e.what());
            }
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
                                             {"~F10~ Menu Bar", tui::kbF10, tui::cmMenu}});
}

} // namespace app
