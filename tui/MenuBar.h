#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tui/View.h"

namespace tui {

class Program;

// One entry of a pull-down menu: a ~x~ label, the text of a key shown on the
// right (may be empty), that key (kbNoKey for none; it works while no dialog is
// open) and the command it sends. A separator carries none of these.
struct MenuItem {
    std::string label;
    std::string keyText;
    KeyCode key = kbNoKey;
    CommandId command = 0;
    bool separator = false;

    static MenuItem line() { return {"", "", kbNoKey, 0, true}; }
};

struct Menu {
    std::string title;  // with a ~x~ letter: Alt plus it opens the menu
    std::vector<MenuItem> items;
};

// The top line with its pull-down menus.
class MenuBar : public View {
public:
    MenuBar(Rect bounds, std::vector<Menu> menus);

    const std::vector<Menu>& menus() const { return menus_; }

    // The menu whose Alt-letter is `key`, or -1.
    int menuForKey(KeyCode key) const;
    // The command of an item whose own key is `key`, or 0.
    CommandId commandForKey(KeyCode key) const;
    // The menu whose title covers column `x` of the bar, or -1.
    int menuAt(int x) const;
    // The screen rectangle of menu `index`'s pull-down box.
    Rect boxBounds(int index) const;

    // Runs the open bar: menu `index` pulled down, until an item is chosen (its
    // command is returned) or the bar is closed (0). Left/Right move between menus, Up/Down between items, Enter
    // picks, a highlighted letter picks its item, Esc or F10 closes; a click on
    // a title opens it, on an item picks it, anywhere else closes.
    CommandId execute(Program& program, int index);

    bool isOpen() const { return open_; }
    void draw(DrawContext& context) override;
    // Draws the open pull-down box; `screen` covers the whole screen.
    void drawBox(DrawContext& screen);

private:
    int titleX(int index) const;
    int firstItem(int menu) const;
    int stepItem(int menu, int from, int step) const;
    int itemAtRow(int menu, int screenRow) const;

    std::vector<Menu> menus_;
    bool open_ = false;
    int current_ = 0;
    int item_ = 0;
};

} // namespace tui
