/*
 * Lays out, draws and runs a menu bar with one pull-down box. execute() holds its own event loop:
 * each pass redraws, takes one event and changes current_ and item_, which draw() and drawBox()
 * read while open_ is set. Drawing and mouse hits share titleX() and boxBounds(), so what is
 * clicked matches what is shown. The chosen command is only returned; acting on it is left to the
 * caller.
 */
#include "tui/MenuBar.h"

#include <algorithm>

#include "tui/Program.h"
#include "util/AsciiCase.h"

namespace tui {

namespace {
// This is the total for both sides. draw() puts one blank before and one after the title, so a new
// value here needs a matching change there.
constexpr int titleGap = 2;  // blanks around each title on the bar
}

MenuBar::MenuBar(Rect bounds, std::vector<Menu> menus) : View(bounds), menus_(std::move(menus)) {}

// Gives the column of the blank before the title, not of its first letter. With titles 4 cells
// wide the results are 1, 7, 13. The index is not checked.
int MenuBar::titleX(int index) const
{
    int x = 1;
    for (int i = 0; i < index; ++i) {
        x += markedWidth(menus_[static_cast<std::size_t>(i)].title) + titleGap;
    }
    return x;
}

int MenuBar::menuForKey(KeyCode key) const
{
    const char letter = altKeyLetter(key);
    if (letter == '\0') {
        return -1;
    }
    for (std::size_t i = 0; i < menus_.size(); ++i) {
        if (markedLetter(menus_[i].title) == letter) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

CommandId MenuBar::commandForKey(KeyCode key) const
{
    // Items without a key of their own hold kbNoKey, so without this test the first of them would
    // match.
    if (key == kbNoKey) {
        return 0;
    }
    for (const auto& m : menus_) {
        for (const auto& item : m.items) {
            if (!item.separator && item.key == key) {
                return item.command;
            }
        }
    }
    return 0;
}

int MenuBar::menuAt(int x) const
{
    for (std::size_t i = 0; i < menus_.size(); ++i) {
        const int start = titleX(static_cast<int>(i));
        const int w = markedWidth(menus_[i].title) + titleGap;
        // The spans touch without gaps: the blanks on both sides belong to their title, and column
        // 0 belongs to none.
        if (x >= start && x < start + w) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

Rect MenuBar::boxBounds(int index) const
{
    const Menu& m = menus_[static_cast<std::size_t>(index)];
    int labelWidth = 0;
    int keyWidth = 0;
    for (const auto& item : m.items) {
        labelWidth = std::max(labelWidth, markedWidth(item.label));
        keyWidth = std::max(keyWidth, markedWidth(item.keyText));
    }
    // Two blanks at each end, plus three between label and key text when some item has one. With a
    // widest label of 10 and key text of 6, inner is 23 and the box with its borders is 25 wide.
    // drawBox() relies on the same margins.
    const int inner = 2 + labelWidth + (keyWidth > 0 ? 3 + keyWidth : 0) + 2;
    // Under its title, moved left as far as needed to stay on a narrow screen.
    const int x = std::max(0, std::min(titleX(index) - 1, bounds().x2 - (inner + 2)));
    return {x, bounds().y2, x + inner + 2, bounds().y2 + static_cast<int>(m.items.size()) + 2};
}

int MenuBar::firstItem(int menu) const
{
    // Starting one before the first entry makes the first step land on 0.
    return stepItem(menu, -1, 1);
}

int MenuBar::stepItem(int menu, int from, int step) const
{
    const auto& items = menus_[static_cast<std::size_t>(menu)].items;
    const int n = static_cast<int>(items.size());
    for (int k = 1; k <= n; ++k) {
        // The remainder of a negative number is negative in C++, hence the second wrap: from 0
        // with step -1 among 5 items, -1 becomes 4. The last round, k = n, comes back to the
        // starting item, so a lone choosable item stays selected.
        const int i = (((from + step * k) % n) + n) % n;
        if (!items[static_cast<std::size_t>(i)].separator) {
            return i;
        }
    }
    // Reached when the menu is empty or holds separators only, so a caller must test for both
    // before it uses the index.
    return 0;
}

int MenuBar::itemAtRow(int menu, int screenRow) const
{
    const Rect box = boxBounds(menu);
    // The extra 1 skips the top border. Separators count as rows here, so the result may be one.
    const int i = screenRow - box.y1 - 1;
    const auto& items = menus_[static_cast<std::size_t>(menu)].items;
    if (i < 0 || i >= static_cast<int>(items.size())) {
        return -1;
    }
    return i;
}

void MenuBar::draw(DrawContext& context)
{
    context.fill({0, 0, width(), height()}, U' ', Style::MenuText);
    for (std::size_t i = 0; i < menus_.size(); ++i) {
        const bool lit = open_ && static_cast<int>(i) == current_;
        const int x = titleX(static_cast<int>(i));
        const int w = markedWidth(menus_[i].title);
        const Style normal = lit ? Style::MenuSelected : Style::MenuText;
        context.put(x, 0, U' ', normal);
        context.markedText(x + 1, 0, menus_[i].title, normal, lit ? Style::MenuSelectedShortcut : Style::MenuShortcut);
        context.put(x + 1 + w, 0, U' ', normal);
    }
}

void MenuBar::drawBox(DrawContext& screen)
{
    if (!open_ || menus_.empty()) {
        return;
    }
    const Menu& m = menus_[static_cast<std::size_t>(current_)];
    const Rect box = boxBounds(current_);
    screen.fill(box, U' ', Style::MenuText);
    screen.frame(box, false, Style::MenuText);
    // The shadow lies outside the box: two columns at the right, starting a row lower, and one row
    // below, starting two columns in. The right strip includes the corner, so no cell is shaded
    // twice.
    screen.shade({box.x2, box.y1 + 1, box.x2 + 2, box.y2 + 1});
    screen.shade({box.x1 + 2, box.y2, box.x2, box.y2 + 1});
    for (std::size_t i = 0; i < m.items.size(); ++i) {
        const int y = box.y1 + 1 + static_cast<int>(i);
        const MenuItem& item = m.items[i];
        if (item.separator) {
            // The tees replace the side borders on this row, so that the line joins the frame.
            screen.put(box.x1, y, glyph::teeLeft, Style::MenuText);
            for (int x = box.x1 + 1; x < box.x2 - 1; ++x) {
                screen.put(x, y, glyph::horizontal, Style::MenuText);
            }
            screen.put(box.x2 - 1, y, glyph::teeRight, Style::MenuText);
            continue;
        }
        const bool lit = static_cast<int>(i) == item_;
        const Style normal = lit ? Style::MenuSelected : Style::MenuText;
        screen.fill({box.x1 + 1, y, box.x2 - 1, y + 1}, U' ', normal);
        screen.markedText(box.x1 + 3, y, item.label, normal, lit ? Style::MenuSelectedShortcut : Style::MenuShortcut);
        if (!item.keyText.empty()) {
            screen.text(box.x2 - 3 - markedWidth(item.keyText), y, item.keyText, normal);
        }
    }
}

CommandId MenuBar::execute(Program& program, int index)
{
    // With no menus the upper limit of the clamp below would be -1, less than its lower one, and
    // there would be nothing to index.
    if (menus_.empty()) {
        return 0;
    }
    open_ = true;
    current_ = std::clamp(index, 0, static_cast<int>(menus_.size()) - 1);
    item_ = firstItem(current_);
    CommandId chosen = 0;
    bool done = false;
    const auto openMenu = [&](int m) {
        current_ = m;
        item_ = firstItem(m);
    };
    while (!done) {
        program.redraw();
        const Event ev = program.nextEvent();
        const int count = static_cast<int>(menus_.size());
        // Taken afresh on each pass. After openMenu() it still refers to the previous menu, so
        // every branch that calls openMenu() leaves the switch without touching it.
        const auto& items = menus_[static_cast<std::size_t>(current_)].items;
        switch (ev.type) {
        case EventType::Dry: done = true; break;
        case EventType::Key: {
            switch (ev.key) {
            case kbEsc:
            case kbCtrlC:
            case kbF10: done = true; break;
            // Adding count first keeps the sum from going negative: with 3 menus, left from 0
            // gives 2.
            case kbLeft: openMenu((current_ + count - 1) % count); break;
            case kbRight: openMenu((current_ + 1) % count); break;
            case kbUp: item_ = stepItem(current_, item_, -1); break;
            case kbDown: item_ = stepItem(current_, item_, 1); break;
            case kbHome: item_ = firstItem(current_); break;
            // One step back from the first entry wraps to the last one that is no separator.
            case kbEnd: item_ = stepItem(current_, 0, -1); break;
            case kbEnter:
                if (!items.empty() && !items[static_cast<std::size_t>(item_)].separator) {
                    chosen = items[static_cast<std::size_t>(item_)].command;
                    done = true;
                }
                break;
            default: {
                // The order decides clashes: a menu's Alt letter comes first, then a marked letter
                // in the open menu, typed with Alt or alone, and last an item's own key in any of
                // the menus.
                if (const int m = menuForKey(ev.key); m >= 0) {
                    openMenu(m);
                    break;
                }
                char letter = altKeyLetter(ev.key);
                if (letter == '\0') {
                    letter = util::upperAscii(keyChar(ev.key));
                }
                for (const auto& item : items) {
                    if (!item.separator && letter != '\0' && markedLetter(item.label) == letter) {
                        chosen = item.command;
                        done = true;
                        break;
                    }
                }
                if (!done) {
                    if (const CommandId cmd = commandForKey(ev.key); cmd != 0) {
                        chosen = cmd;
                        done = true;
                    }
                }
                break;
            }
            }
            break;
        }
        case EventType::Mouse: {
            if (bounds().contains(ev.where)) {
                const int m = menuAt(ev.where.x);
                if (m >= 0) {
                    openMenu(m);
                } else {
                    done = true;
                }
                break;
            }
            const Rect box = boxBounds(current_);
            // The borders count as inside. A click on a separator or on the top or bottom border
            // leaves the menu open, and on a side border the row alone picks the item.
            if (box.contains(ev.where)) {
                const int i = itemAtRow(current_, ev.where.y);
                if (i >= 0 && !items[static_cast<std::size_t>(i)].separator) {
                    chosen = items[static_cast<std::size_t>(i)].command;
                    done = true;
                }
                break;
            }
            done = true;
            break;
        }
        // Other events, such as a resize or a wheel turn, are dropped; the next pass redraws the
        // screen.
        default: break;
        }
    }
    // Nothing is redrawn here, so the box stays on the screen until the next redraw.
    open_ = false;
    return chosen;
}

} // namespace tui
