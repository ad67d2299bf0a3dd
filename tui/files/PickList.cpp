/*
 * Shows a list of items and moves its cursor by keys, clicks and wheel. User input goes through
 * moveTo(), which lets setCursor() clamp the index and keepVisible() scroll, then calls
 * onCursorMoved only if the cursor really changed. Drawing and mouse hits both rely on row r
 * showing item top_ + r. With items present, cursor_ is a valid index, which onPicked receives.
 */
#include "tui/files/PickList.h"

#include <algorithm>

#include "util/AsciiCase.h"

namespace tui::files {

namespace {

// The first letter or digit of an item (past any tree-drawing prefix), upper case.
char leadingLetter(const std::string& item)
{
    // The bytes of a UTF-8 line-drawing prefix lie outside these ranges and are passed over. An
    // item without a letter or digit gives '\0', which handleKey() never searches for.
    for (const char c : item) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            return util::upperAscii(c);
        }
    }
    return '\0';
}

} // namespace

PickList::PickList(Rect bounds) : View(bounds) {}

void PickList::setItems(std::vector<std::string> items)
{
    // onCursorMoved is not called, so a caller that follows the cursor must handle the new first
    // item itself.
    items_ = std::move(items);
    cursor_ = 0;
    top_ = 0;
}

void PickList::setCursor(int index)
{
    // An empty list would give std::clamp an upper bound of -1, below its lower one, which is
    // undefined.
    if (items_.empty()) {
        cursor_ = 0;
        return;
    }
    cursor_ = std::clamp(index, 0, static_cast<int>(items_.size()) - 1);
    keepVisible();
}

void PickList::keepVisible()
{
    // Scrolls no further than needed: with 10 rows, top_ 0 and the cursor on 12, top_ becomes 3
    // and items 3 to 12 show.
    if (cursor_ < top_) {
        top_ = cursor_;
    }
    if (cursor_ >= top_ + pageRows()) {
        top_ = cursor_ - pageRows() + 1;
    }
}

void PickList::moveTo(int index)
{
    if (items_.empty()) {
        return;
    }
    const int before = cursor_;
    setCursor(index);
    if (cursor_ != before && onCursorMoved) {
        onCursorMoved(cursor_);
    }
}

void PickList::draw(DrawContext& context)
{
    const int textWidth = hasScrollBar() ? width() - 1 : width();
    context.fill({0, 0, width(), height()}, U' ', Style::ListNormal);
    for (int row = 0; row < pageRows(); ++row) {
        const int index = top_ + row;
        if (index >= static_cast<int>(items_.size())) {
            break;
        }
        Style style = Style::ListNormal;
        if (index == cursor_) {
            style = isFocused() ? Style::ListFocused : Style::ListSelected;
            context.fill({0, row, textWidth, row + 1}, U' ', style);
        }
        // Cut by characters, not bytes, so a line-drawing prefix is never split.
        std::u32string cells = decodeUtf8(items_[static_cast<std::size_t>(index)]);
        // Text starts in column 1, so one cell fewer than textWidth fits: 18 characters in a
        // 20-wide list with a scroll bar. The test keeps a narrow view from turning a negative
        // width into a huge size.
        cells.resize(std::min(cells.size(), static_cast<std::size_t>(textWidth > 1 ? textWidth - 1 : 0)));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            context.put(1 + static_cast<int>(i), row, cells[i], style);
        }
    }
    if (hasScrollBar()) {
        const int x = width() - 1;
        const int rows = height();
        for (int y = 0; y < rows; ++y) {
            context.put(x, y, glyph::mediumShade, Style::ScrollBar);
        }
        context.put(x, 0, glyph::arrowUp, Style::ScrollBar);
        context.put(x, rows - 1, glyph::arrowDown, Style::ScrollBar);
        if (rows > 2) {
            const int last = static_cast<int>(items_.size()) - 1;
            // The thumb follows the cursor, not top_, and stays between the arrows: with 10 rows
            // and 50 items, cursor 0 gives row 1, 25 gives 4 and 49 gives 8.
            const int thumb = 1 + (last > 0 ? cursor_ * (rows - 3) / last : 0);
            context.put(x, thumb, glyph::fullBlock, Style::ScrollBar);
        }
    }
}

bool PickList::handleKey(const Event& key)
{
    if (key.type != EventType::Key) {
        return false;
    }
    const int count = static_cast<int>(items_.size());
    switch (key.key) {
    case kbUp: moveTo(cursor_ - 1); return true;
    case kbDown: moveTo(cursor_ + 1); return true;
    case kbPgUp: moveTo(cursor_ - pageRows()); return true;
    case kbPgDn: moveTo(cursor_ + pageRows()); return true;
    case kbHome: moveTo(0); return true;
    case kbEnd: moveTo(count - 1); return true;
    case kbEnter:
        // An empty list leaves Enter to the dialog's default button.
        if (count == 0 || !onPicked) {
            return false;
        }
        onPicked(cursor_);
        return true;
    default: break;
    }
    const char c = keyChar(key.key);
    if (c == '\0' || c == ' ' || count == 0) {
        return false;
    }
    // Starts after the cursor and wraps, so repeating a letter steps through its items; from 3 of
    // 5 the order is 4, 0, 1, 2, 3. The character is consumed even when nothing matches.
    for (int step = 1; step <= count; ++step) {
        const int index = (cursor_ + step) % count;
        if (leadingLetter(items_[static_cast<std::size_t>(index)]) == util::upperAscii(c)) {
            moveTo(index);
            break;
        }
    }
    return true;
}

bool PickList::handleMouse(const Event& click, Point local)
{
    if (hasScrollBar() && local.x == width() - 1) {
        if (local.y == 0) {
            moveTo(cursor_ - 1);
        } else if (local.y == height() - 1) {
            moveTo(cursor_ + 1);
        } else {
            // Between the arrows, the upper half pages up and the lower half down, wherever the
            // thumb is.
            moveTo(local.y * 2 < height() ? cursor_ - pageRows() : cursor_ + pageRows());
        }
        return true;
    }
    const int index = top_ + local.y;
    // Clicks below the last item are consumed here; moveTo() would clamp them onto that item.
    if (index < 0 || index >= static_cast<int>(items_.size())) {
        return true;
    }
    // Moves first, so that onCursorMoved runs before onPicked and cursor_ is the clicked item.
    moveTo(index);
    if (click.doubleClick && onPicked) {
        onPicked(cursor_);
    }
    return true;
}

bool PickList::handleWheel(int steps, Point)
{
    if (items_.empty()) {
        return false;
    }
    constexpr int itemsPerStep = 3;
    // The wheel moves the cursor, and the view scrolls only when the cursor would leave it.
    moveTo(cursor_ + steps * itemsPerStep);
    return true;
}

} // namespace tui::files
