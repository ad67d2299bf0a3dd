#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tui/Controls.h"

namespace tui {
class Program;
}

namespace tui::files {

// Numbered lists of the names entered in input fields during this run, shared
// by every field that uses the same number. They live until the program ends.

// Adds `name` (blanks around it dropped) as the newest entry of list `list`. An
// equal earlier entry moves to the front instead of appearing twice; an empty
// name is ignored. A list keeps at most `maxHistoryEntries` names.
void rememberName(int list, std::string_view name);

// The names of list `list`, newest first (empty for a list never used).
std::vector<std::string> recalledNames(int list);

// Empties every list (for tests).
void forgetAllNames();

inline constexpr std::size_t maxHistoryEntries = 32;

// An input line with a history list: Down (or a click on its RecallMark) shows
// the list's names, newest first, below the field; picking one puts it into the
// field, Esc leaves the field as it was.
class RecallLine : public InputLine {
public:
    // The history shows on `program`.
    RecallLine(Rect bounds, std::size_t maxLength, int historyList, Program& program);

    int historyList() const { return historyList_; }
    // Shows the history list (nothing happens when it is empty). Returns
    // whether a name was picked.
    bool openHistory();

    bool handleKey(const Event& key) override;

private:
    int historyList_;
    Program& program_;
};

// The three cells at the right end of a RecallLine that open its history on a click.
class RecallMark : public View {
public:
    RecallMark(Rect bounds, RecallLine& line);

    void draw(DrawContext& context) override;
    bool handleMouse(const Event& click, Point local) override;

private:
    RecallLine& line_;
};

} // namespace tui::files
