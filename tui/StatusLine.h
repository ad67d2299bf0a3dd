#pragma once

#include <string>
#include <vector>

#include "tui/View.h"

namespace tui {

// One key binding on the status line: its ~x~ text, its key and its command.
struct StatusItem {
    std::string text;
    KeyCode key = kbNoKey;
    CommandId command = 0;
};

// The bottom line: the key bindings, shown left to right, each one clickable.
// The keys work while no dialog is open.
class StatusLine : public View {
public:
    StatusLine(Rect bounds, std::vector<StatusItem> items);

    const std::vector<StatusItem>& items() const { return items_; }
    // The command bound to `key`, or 0.
    CommandId commandForKey(KeyCode key) const;
    // The command of the item covering column `x`, or 0.
    CommandId commandAt(int x) const;

    void draw(DrawContext& context) override;

private:
    std::vector<StatusItem> items_;
};

} // namespace tui
