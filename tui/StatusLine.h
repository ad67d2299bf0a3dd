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
// The keys work while no dialog is open. A note (what a command did) takes the
// line's place until the next key or click; the keys still work meanwhile.
class StatusLine : public View {
public:
    StatusLine(Rect bounds, std::vector<StatusItem> items);

    const std::vector<StatusItem>& items() const { return items_; }
    // The command bound to `key`, or 0.
    CommandId commandForKey(KeyCode key) const;
    // The command of the item covering column `x`, or 0.
    CommandId commandAt(int x) const;

    // Shows `text` (one line, UTF-8) in place of the items. A text longer than
    // the line loses its end, marked by "...".
    void setNote(std::string text) { note_ = std::move(text); }
    void clearNote() { note_.clear(); }
    const std::string& note() const { return note_; }

    void draw(DrawContext& context) override;

private:
    std::vector<StatusItem> items_;
    std::string note_;
};

} // namespace tui
