/*
 * Lays the bindings out from the left and finds the command for a key or a column. Drawing and hit
 * testing walk items_ with the same widths, so a click meets the item seen there. A non-empty
 * note_ hides the items from both, but not from keys.
 */
#include "tui/StatusLine.h"

namespace tui {

namespace {
constexpr int itemGap = 2;  // one blank before and one after each item's text
}

StatusLine::StatusLine(Rect bounds, std::vector<StatusItem> items) : View(bounds), items_(std::move(items)) {}

CommandId StatusLine::commandForKey(KeyCode key) const
{
    for (const auto& item : items_) {
        // An item bound to kbNoKey can only be clicked.
        if (key != kbNoKey && item.key == key) {
            return item.command;
        }
    }
    return 0;
}

CommandId StatusLine::commandAt(int x) const
{
    if (!note_.empty()) {
        return 0;
    }
    int start = 0;
    for (const auto& item : items_) {
        // With a text width of 6 the first item covers columns 0 to 7 and the next starts at 8.
        const int w = markedWidth(item.text) + itemGap;
        if (x >= start && x < start + w) {
            return item.command;
        }
        start += w;
    }
    return 0;
}

void StatusLine::draw(DrawContext& context)
{
    context.fill({0, 0, width(), height()}, U' ', Style::StatusText);
    if (!note_.empty()) {
        std::u32string text = decodeUtf8(note_);
        const auto room = static_cast<std::size_t>(width() > 2 ? width() - 2 : 0);
        if (text.size() > room) {
            // At width 80 there is room for 78, so a note of 100 characters keeps 75 and gains the
            // dots.
            text.resize(room >= 3 ? room - 3 : 0);
            text += U"...";
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            context.put(1 + static_cast<int>(i), 0, text[i], Style::StatusText);
        }
        return;
    }
    int x = 0;
    for (const auto& item : items_) {
        x += 1;
        x += context.markedText(x, 0, item.text, Style::StatusText, Style::StatusShortcut);
        x += 1;
    }
}

} // namespace tui
