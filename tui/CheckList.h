#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tui/View.h"

namespace tui {

// A scrolling list of items, each with a check box: one row per item, as many
// rows as the bounds hold. Up, Down, PgUp, PgDn, Home and End move the cursor
// (the list scrolls to keep it shown); Space, or a click on an item, checks
// or clears the item under it. Its data is the checked state of every item.
class CheckList : public View {
public:
    CheckList(Rect bounds, std::vector<std::string> items);

    const std::vector<std::string>& items() const { return items_; }
    bool checked(std::size_t index) const { return index < checked_.size() && checked_[index]; }
    void setChecked(std::size_t index, bool on);
    // The indices of the checked items, in order.
    std::vector<std::size_t> checkedItems() const;

    std::size_t current() const { return cursor_; }
    std::size_t firstShown() const { return top_; }

    void draw(DrawContext& context) override;
    bool handleKey(const Event& key) override;
    bool handleMouse(const Event& click, Point local) override;
    bool focusable() const override { return true; }

private:
    int rows() const { return height() > 0 ? height() : 1; }
    void moveTo(long index);

    std::vector<std::string> items_;
    std::vector<bool> checked_;
    std::size_t cursor_ = 0;
    std::size_t top_ = 0;
};

} // namespace tui
