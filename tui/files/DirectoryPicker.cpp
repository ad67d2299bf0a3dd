/*
 * Lets the user change the process's current directory by typing a name or by walking a tree. The
 * tree's callbacks only fill the field or show another tree; the process moves only in changeTo(),
 * which the three buttons reach through handleCommand(). shown_ is the directory the tree displays
 * and the base for relative names, while start_ stays fixed for Revert. Line i of the tree always
 * belongs to paths_[i].
 */
#include "tui/files/DirectoryPicker.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/FileResult.h"
#include "tui/Controls.h"
#include "tui/MessageBox.h"
#include "tui/Program.h"
#include "tui/files/DirectoryListing.h"
#include "tui/files/NameHistory.h"
#include "tui/files/PathNames.h"
#include "tui/files/PickList.h"

namespace tui::files {

namespace {

// Two cells per level, but no deeper than this, so that names stay readable.
constexpr std::size_t maxIndentLevels = 8;

// Depth 1 has no indent and depth 3 has four spaces; from depth 8 on it stays at 14. The early
// return for depth 0 also keeps the unsigned subtraction below from wrapping round.
std::string treeLine(std::size_t depth, bool last, const std::string& name)
{
    if (depth == 0) {
        return name;
    }
    std::string line(2 * (std::min(depth, maxIndentLevels) - 1), ' ');
    line += last ? "\u2514\u2500" : "\u251C\u2500";
    return line + name;
}

} // namespace

// Insertion order is the Tab order: the name field, then the tree, then the buttons. The field and
// the tree must exist before the views that refer to them, and showTree() comes last because it
// fills the field, the tree and the mark.
DirectoryPicker::DirectoryPicker(Program& program, int historyList)
    : Dialog({0, 0, dialogWidth, dialogHeight}, "Change Directory"),
      program_(program),
      historyList_(historyList)
{
    StartingDirectory start = startingDirectory();
    start_ = std::move(start.path);
    notice_ = std::move(start.notice);
    mark_ = &add<StaticText>(Rect{2, 1, 58, 2}, std::move(start.mark));
    name_ = &add<RecallLine>(Rect{3, 3, 54, 4}, maxFullNameLength, historyList_, program_);
    add<RecallMark>(Rect{54, 3, 57, 4}, *name_);
    add<Label>(Rect{2, 2, 30, 3}, "Directory ~n~ame", name_);
    tree_ = &add<PickList>(Rect{3, 6, 42, 16});
    add<Label>(Rect{2, 5, 30, 6}, "Directory ~t~ree", tree_);
    add<Button>(Rect{44, 6, 57, 8}, "O~K~", cmOK, true);
    add<Button>(Rect{44, 9, 57, 11}, "~C~hdir", cmChdir);
    add<Button>(Rect{44, 12, 57, 14}, "~R~evert", cmRevert);
    tree_->onCursorMoved = [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < paths_.size()) {
            name_->setText(paths_[static_cast<std::size_t>(index)]);
        }
    };
    tree_->onPicked = [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < paths_.size()) {
            showTree(paths_[static_cast<std::size_t>(index)]);
        }
    };
    centreWithin(program_.desktopSize());
    showTree(start_);
}

DirectoryPicker::~DirectoryPicker() = default;

// Rebuilds the tree around `dir`, which must be absolute for the climb to end at "/". It is taken
// by value because onPicked passes an element of paths_, which is cleared here.
void DirectoryPicker::showTree(std::string dir)
{
    shown_ = std::move(dir);
    if (shown_ != start_) {
        mark_->setText("");
    }
    paths_.clear();
    std::vector<std::string> lines;
    // The chain of parents from the root down to the shown directory.
    std::vector<std::string> chain;
    for (std::string p = shown_; ; p = parentOf(p)) {
        chain.push_back(p);
        if (p == "/") {
            break;
        }
    }
    std::reverse(chain.begin(), chain.end());
    for (std::size_t depth = 0; depth < chain.size(); ++depth) {
        paths_.push_back(chain[depth]);
        // Each parent is the only line at its level, so it gets the closing corner. For /usr/lib
        // the lines are "/", "usr" and "lib", the cursor goes to index 2, and the subdirectories
        // follow at depth 3.
        lines.push_back(treeLine(depth, true, depth == 0 ? "/" : std::string(lastComponent(chain[depth]))));
    }
    const int shownIndex = static_cast<int>(chain.size()) - 1;
    const auto subdirs = listSubdirectories(shown_);
    for (std::size_t i = 0; i < subdirs.size(); ++i) {
        paths_.push_back(joinPath(shown_, subdirs[i]));
        lines.push_back(treeLine(chain.size(), i + 1 == subdirs.size(), subdirs[i]));
    }
    // paths_ is complete by now, since onCursorMoved looks up the tree's index in it.
    tree_->setItems(std::move(lines));
    tree_->setCursor(shownIndex);
    name_->setText(shown_);
}

bool DirectoryPicker::changeTo(std::string_view typed)
{
    const std::string_view text = trimBlanks(typed);
    // A blank field means the shown directory, which may differ from the process's current one.
    // `full` is a string of its own, so it outlasts the changes showTree() makes to the field and
    // to shown_.
    const std::string full = resolvePath(shown_, text.empty() ? std::string_view(".") : text);
    if (full.size() > maxFullNameLength) {
        messageBox(program_, tooLongNameMessage());
        return false;
    }
    if (!isDirectory(full)) {
        messageBox(program_, io::fileMessage(io::FileError::missing(full, true)));
        return false;
    }
    if (::chdir(full.c_str()) != 0) {
        messageBox(program_, io::fileMessage(io::FileError::system(io::FileAction::changeTo, full, errno)));
        return false;
    }
    // Only a name that worked enters the history.
    rememberName(historyList_, full);
    mark_->setText("");  // the current directory is found again
    showTree(full);
    return true;
}

void DirectoryPicker::opened()
{
    if (!notice_.empty()) {
        messageBox(program_, notice_, MessageKind::Warning);
    }
}

bool DirectoryPicker::handleCommand(CommandId command)
{
    if (command != cmOK && command != cmChdir && command != cmRevert) {
        return Dialog::handleCommand(command);
    }
    // Revert ignores the field and goes through the same checks, so it fails with a message if the
    // starting directory has since gone.
    const bool changed = changeTo(command == cmRevert ? std::string_view(start_) : std::string_view(name_->text()));
    if (changed && command == cmOK) {
        endModal(cmOK);
    } else {
        // Back to the field, its text selected, for the next name.
        name_->focus();
        name_->selectAll();
    }
    // Also true after a failed change: the user has had the message, and the command must not
    // climb further.
    return true;
}

} // namespace tui::files
