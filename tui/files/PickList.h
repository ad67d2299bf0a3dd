#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tui/View.h"

namespace tui::files {

// A scrolling list of one-line items with a cursor. Up, Down, PgUp, PgDn,
// Home and End move the cursor, and so does the mouse wheel; a letter moves it to the next item whose first
// letter or digit it is; Enter or a double click picks the item under it. The
// rightmost column is a scroll bar when the items do not fit.
class PickList : public View {
public:
    explicit PickList(Rect bounds);

    // Replaces the items; the cursor goes to the first one (none when empty).
    void setItems(std::vector<std::string> items);
    const std::vector<std::string>& items() const { return items_; }

    // The 0-based index under the cursor, or -1 when the list is empty.
    int cursorIndex() const { return items_.empty() ? -1 : cursor_; }
    // Moves the cursor (clamped to the items) without calling onCursorMoved.
    void setCursor(int index);
    int firstVisible() const { return top_; }

    // Called with the new index whenever the user moves the cursor.
    std::function<void(int)> onCursorMoved;
    // Called with the index when the user picks an item (Enter, double click).
    std::function<void(int)> onPicked;

    void draw(DrawContext& context) override;
    bool handleKey(const Event& key) override;
    bool handleMouse(const Event& click, Point local) override;
    // Moves the cursor three items per step.
    bool handleWheel(int steps, Point local) override;
    bool focusable() const override { return true; }
    bool takesText() const override { return true; }

private:
    int pageRows() const { return height() > 0 ? height() : 1; }
    bool hasScrollBar() const { return static_cast<int>(items_.size()) > pageRows(); }
    void moveTo(int index);
    void keepVisible();

    std::vector<std::string> items_;
    int cursor_ = 0;
    int top_ = 0;
};

} // namespace tui::files
