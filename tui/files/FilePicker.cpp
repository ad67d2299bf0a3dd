/*
 * Lets the user walk through directories and settle on one file name. Typed text and picked files
 * both go through acceptTyped, which either shows another directory, reports a refusal or stores
 * the absolute name in fullName_ and returns true; the dialog then ends with cmOK. directory_
 * changes in showDirectory alone, which refills entries_, the list, the name field and the info
 * pane together. That keeps a list index usable as an index into entries_.
 */
#include "tui/files/FilePicker.h"

#include "io/FileResult.h"
#include "tui/Controls.h"
#include "tui/MessageBox.h"
#include "tui/Program.h"
#include "tui/files/NameHistory.h"
#include "tui/files/PathNames.h"
#include "tui/files/PickList.h"

namespace tui::files {

namespace {

// `text` cut from the left to `width` cells, with "..." in front when cut.
std::string fitLeft(const std::string& text, int width)
{
    // A floor of 3 keeps `w - 3` from wrapping round below zero. With a width of 10, a text of 14
    // bytes becomes "..." and its last 7 bytes.
    const auto w = static_cast<std::size_t>(width > 3 ? width : 3);
    if (text.size() <= w) {
        return text;
    }
    return "..." + text.substr(text.size() - (w - 3));
}

} // namespace

// Two lines under the list: the directory and pattern shown, and the size and
// date of the entry under the list's cursor.
class FileInfoPane : public View {
public:
    explicit FileInfoPane(Rect bounds) : View(bounds) {}
    std::string where;
    std::string details;

    void draw(DrawContext& context) override
    {
        context.fill({0, 0, width(), height()}, U' ', Style::InfoPane);
        context.text(1, 0, fitLeft(where, width() - 2), Style::InfoPane);
        if (height() > 1) {
            context.text(1, 1, fitLeft(details, width() - 2), Style::InfoPane);
        }
    }
};

FilePicker::FilePicker(Program& program, std::string wildcard, std::string title, std::string nameLabel,
                       std::string button, FilePickerUse use, int historyList)
    : Dialog({0, 0, dialogWidth, dialogHeight}, std::move(title)),
      program_(program),
      wildcard_(std::move(wildcard)),
      extension_(extensionOf(wildcard_)),
      use_(use),
      historyList_(historyList)
{
    name_ = &add<RecallLine>(Rect{3, 3, 58, 4}, maxFullNameLength, historyList_, program_);
    add<RecallMark>(Rect{58, 3, 61, 4}, *name_);
    add<Label>(Rect{2, 2, 20, 3}, std::move(nameLabel), name_);
    list_ = &add<PickList>(Rect{3, 6, 46, 16});
    add<Label>(Rect{2, 5, 20, 6}, "~F~iles", list_);
    add<Button>(Rect{48, 6, 61, 8}, std::move(button), cmOK, true);
    add<Button>(Rect{48, 9, 61, 11}, "Cancel", cmCancel);
    info_ = &add<FileInfoPane>(Rect{2, 17, 62, 19});
    list_->onCursorMoved = [this](int index) { cursorMoved(index); };
    list_->onPicked = [this](int index) { picked(index); };
    mark_ = &add<StaticText>(Rect{2, 1, 62, 2}, "");
    centreWithin(program_.desktopSize());
    StartingDirectory start = startingDirectory();
    notice_ = std::move(start.notice);
    if (!notice_.empty()) {
        // standIn_ must be set before showDirectory runs below, which clears the mark for any
        // directory other than standIn_. The path is copied here because it is moved from there.
        standIn_ = start.path;
        mark_->setText(std::move(start.mark));
    }
    showDirectory(std::move(start.path));
}

FilePicker::~FilePicker() = default;

void FilePicker::showDirectory(std::string dir)
{
    directory_ = std::move(dir);
    if (directory_ != standIn_) {
        mark_->setText("");
    }
    entries_ = listDirectory(directory_, wildcard_);
    std::vector<std::string> labels;
    labels.reserve(entries_.size());
    for (const auto& e : entries_) {
        labels.push_back(entryLabel(e));
    }
    list_->setItems(std::move(labels));
    name_->setText(wildcard_);
    info_->where = joinPath(directory_, wildcard_);
    info_->details = entries_.empty() ? std::string("No matching files")
                                      : entries_.front().name + "  " + entryDetails(entries_.front());
}

void FilePicker::cursorMoved(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
        return;
    }
    const ListedEntry& e = entries_[static_cast<std::size_t>(index)];
    name_->setText(e.directory ? e.name + "/" + wildcard_ : e.name);
    info_->details = e.name + "  " + entryDetails(e);
}

void FilePicker::picked(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
        return;
    }
    const ListedEntry& e = entries_[static_cast<std::size_t>(index)];
    if (e.directory) {
        // This replaces entries_, so `e` refers to nothing afterwards and must not be read again.
        showDirectory(resolvePath(directory_, e.name));
        list_->focus();
    } else if (acceptTyped(e.name)) {
        endModal(cmOK);
    }
}

bool FilePicker::acceptTyped(std::string_view typed)
{
    // `typed` may view an entry's name or the field's own text, and showDirectory replaces both.
    // Each branch that calls it therefore returns at once.
    const std::string_view text = trimBlanks(typed);
    if (text.empty()) {
        showDirectory(directory_);
        return false;
    }
    std::string full = resolvePath(directory_, text);
    if (full.size() > maxFullNameLength) {
        messageBox(program_, tooLongNameMessage());
        return false;
    }
    // Only the last component counts as a pattern; what stands before it must be an existing
    // directory, or the old pattern and list stay as they are.
    if (const std::string_view last = lastComponent(full); hasWildcard(last)) {
        const std::string dir = parentOf(full);
        if (!isDirectory(dir)) {
            messageBox(program_, io::fileMessage(io::FileError::missing(dir, true)));
            return false;
        }
        wildcard_ = std::string(last);
        showDirectory(dir);
        return false;
    }
    // Tested before the extension is added, so that "src" enters a directory of that name instead
    // of becoming a file such as "src.txt".
    if (isDirectory(full)) {
        showDirectory(full);
        return false;
    }
    // A slash at the end asks for a directory, and none was found above, so the text is not taken
    // as a file name.
    if (text.back() == '/') {
        messageBox(program_, io::fileMessage(io::FileError::missing(full, true)));
        return false;
    }
    full = withDefaultExtension(std::move(full), extension_);
    // Measured a second time because the added extension can push a name that passed the first
    // test over the limit.
    if (full.size() > maxFullNameLength) {
        messageBox(program_, tooLongNameMessage());
        return false;
    }
    if (use_ == FilePickerUse::Save && !isDirectory(parentOf(full))) {
        messageBox(program_, io::fileMessage(io::FileError::missing(parentOf(full), true)));
        return false;
    }
    fullName_ = std::move(full);
    rememberName(historyList_, fullName_);
    return true;
}

void FilePicker::opened()
{
    if (!notice_.empty()) {
        messageBox(program_, notice_, MessageKind::Warning);
    }
}

bool FilePicker::handleCommand(CommandId command)
{
    if (command == cmOK) {
        // The confirm button and Enter in the name field both land here.
        if (acceptTyped(name_->text())) {
            endModal(cmOK);
        } else {
            // The dialog stays open after a refusal or a move, with the whole field selected so
            // that the next typing replaces it.
            name_->focus();
            name_->selectAll();
        }
        return true;
    }
    return Dialog::handleCommand(command);
}

} // namespace tui::files
