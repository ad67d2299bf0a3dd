#pragma once

#include <string>
#include <vector>

#include "tui/Dialog.h"
#include "tui/files/NameHistory.h"
#include "tui/files/PickList.h"

namespace tui {
class Program;
class StaticText;
}

namespace tui::files {

// The modal change-directory dialog, centred on the desktop. It opens with its
// directory-name field focused and holding the process's current directory
// (selected, so typing replaces it; when that is lost, the nearest directory
// above it, said by a message box as the dialog opens and by a line above the
// field while it is shown), and shows that directory as a tree of its
// parents followed by its subdirectories. Moving the tree's cursor puts the
// directory under it into the field; Enter or a double click in the tree shows
// that directory's tree. OK (or Enter in the field) changes the process's
// current directory to the one named in the field and closes; "~C~hdir" does
// the same and stays open; "~R~evert" goes back to the directory the dialog
// started in. A directory that does not exist or cannot be entered gets a
// message and the dialog stays open. Esc closes it without a further change.
class DirectoryPicker : public Dialog {
public:
    // Its messages show on `program`.
    DirectoryPicker(Program& program, int historyList);
    ~DirectoryPicker() override;

    // The absolute directory of each tree line.
    const std::vector<std::string>& treePaths() const { return paths_; }

    RecallLine& nameField() { return *name_; }
    PickList& tree() { return *tree_; }
    // What became of a lost current directory ("" when it was found).
    const std::string& notice() const { return notice_; }

    // Changes the process's current directory to `typed` (taken relative to the
    // shown directory). Returns false, after a message, when it cannot.
    bool changeTo(std::string_view typed);

    bool handleCommand(CommandId command) override;
    void opened() override;

    static constexpr int dialogWidth = 60;
    static constexpr int dialogHeight = 18;
    static constexpr CommandId cmChdir = 60;
    static constexpr CommandId cmRevert = 61;

private:
    void showTree(std::string dir);

    Program& program_;
    int historyList_;
    std::string start_;
    std::string notice_;
    std::string shown_;
    std::vector<std::string> paths_;
    RecallLine* name_ = nullptr;
    PickList* tree_ = nullptr;
    StaticText* mark_ = nullptr;
};

} // namespace tui::files
