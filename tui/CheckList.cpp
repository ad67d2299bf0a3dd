/*
 * Shows a scrolling window onto a list of items and lets keys and clicks tick them. The item texts
 * and the check flags are parallel arrays of equal length, so one index serves both. Cursor keys
 * go through moveTo(), which limits the index and scrolls, and draw() then starts from the first
 * shown item.
 */
#include "tui/CheckList.h"

#include <algorithm>

#include "tui/Canvas.h"
#include "tui/Event.h"
#include "tui/Keys.h"

namespace tui {

// The flags are sized from items_ and not from the moved-from parameter, which relies on items_
// being declared before checked_.
CheckList::CheckList(Rect bounds, std::vector<std::string> items)
    : View(bounds), items_(std::move(items)), checked_(items_.size(), false)
{
}

void CheckList::setChecked(std::size_t index, bool on)
{
    if (index < checked_.size()) {
        checked_[index] = on;
    }
}

std::vector<std::size_t> CheckList::checkedItems() const
{
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < checked_.size(); ++i) {
        if (checked_[i]) {
            chosen.push_back(i);
        }
    }
    return chosen;
}

void CheckList::draw(DrawContext& context)
{
    context.fill({0, 0, width(), height()}, U' ', Style::Cluster);
    for (int row = 0; row < rows(); ++row) {
        const std::size_t i = top_ + static_cast<std::size_t>(row);
        if (i >= items_.size()) {
            break;
        }
        const Style style = i == cursor_ && isFocused() ? Style::ClusterFocused : Style::Cluster;
        context.fill({0, row, width(), row + 1}, U' ', style);
        context.text(0, row, checked_[i] ? " [X] " : " [ ] ", style);
        // The box takes five cells, so the item's text starts in column 5.
        context.text(5, row, items_[i], style);
    }
}

// Takes a signed index so that callers may step past either end, such as -1 from the first item.
// An empty list must leave early, as its last index would be -1.
void CheckList::moveTo(long index)
{
    if (items_.empty()) {
        return;
    }
    const long last = static_cast<long>(items_.size()) - 1;
    cursor_ = static_cast<std::size_t>(std::clamp(index, 0L, last));
    const auto shown = static_cast<std::size_t>(rows());
    if (cursor_ < top_) {
        top_ = cursor_;
    } else if (cursor_ >= top_ + shown) {
        // Puts the cursor on the bottom row: with 5 rows shown from item 0, moving to item 7 makes
        // item 3 the first.
        top_ = cursor_ + 1 - shown;
    }
}

bool CheckList::handleKey(const Event& key)
{
    if (key.type != EventType::Key || items_.empty()) {
        return false;
    }
    const auto at = static_cast<long>(cursor_);
    switch (key.key) {
    case kbUp: moveTo(at - 1); return true;
    case kbDown: moveTo(at + 1); return true;
    case kbPgUp: moveTo(at - rows()); return true;
    case kbPgDn: moveTo(at + rows()); return true;
    case kbHome: moveTo(0); return true;
    case kbEnd: moveTo(static_cast<long>(items_.size()) - 1); return true;
    case kbSpace: checked_[cursor_] = !checked_[cursor_]; return true;
    default: return false;
    }
}

bool CheckList::handleMouse(const Event&, Point local)
{
    if (local.x < 0 || local.y < 0 || local.y >= rows()) {
        return false;
    }
    const std::size_t i = top_ + static_cast<std::size_t>(local.y);
    if (i >= items_.size()) {
        return false;
    }
    // No scrolling is needed, as a clicked item is already on show.
    cursor_ = i;
    checked_[i] = !checked_[i];
    return true;
}

} // namespace tui
