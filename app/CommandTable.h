#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace commands {
struct Context;
}

namespace app {

// The pull-down menus of the menu bar, left to right.
enum class MenuTitle : std::uint8_t { file, editGene, search, restrictionEnzymes, translation };

// The ~x~ titles of the menus, indexed by MenuTitle.
std::span<const std::string_view> menuTitles();

// A command routine: what it works with is handed to it.
using Routine = void (*)(commands::Context& context);

// One menu command: its number (app/Commands.h), the menu it sits in, its ~x~
// label there and the routine that runs it. `lineBefore` puts a separator line
// above the item.
struct CommandEntry {
    std::uint16_t number;
    MenuTitle menu;
    std::string_view label;
    Routine routine;
    bool lineBefore = false;
};

// The seventeen menu commands, each menu's items in the order they are shown.
// Dispatch, the menu bar and the tests all read this one table.
std::span<const CommandEntry> commandTable();

} // namespace app
