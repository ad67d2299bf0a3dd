#pragma once

#include <string>
#include <vector>

#include "tui/Dialog.h"
#include "tui/files/NameHistory.h"
#include "tui/files/PickList.h"
#include "tui/files/DirectoryListing.h"

namespace tui {
class Program;
class StaticText;
}

namespace tui::files {

class FileInfoPane;

// What the file dialog is for. Open confirms any valid name (the caller tests
// that the file exists); Save refuses a name whose directory does not exist and
// stays open.
enum class FilePickerUse { Open, Save };

// A modal file dialog, centred on the desktop. It opens on the process's
// current directory (or, when that is lost, on the nearest directory above it:
// a message box says so as the dialog opens, and a line above the name field
// while it is shown) with its name field focused and holding the wildcard, and
// lists that directory's subdirectories and matching files. A wildcard typed
// into the field lists that pattern instead, a directory moves into it, and a
// file name confirms: execView() then returns cmOK and fullName() is the file's
// absolute name, formed relative to the directory shown, with "." and ".."
// resolved, and given the wildcard's extension when it has none. Names longer
// than maxFullNameLength are refused with a message, never cut.
class FilePicker : public Dialog {
public:
    // `button` is the confirm button's title ("~O~pen", "O~K~"); `historyList`
    // the number of the name field's history list. Its messages show on `program`.
    FilePicker(Program& program, std::string wildcard, std::string title, std::string nameLabel, std::string button,
               FilePickerUse use, int historyList);
    ~FilePicker() override;

    // The absolute name of the confirmed file (empty before one was confirmed).
    const std::string& fullName() const { return fullName_; }
    // The directory the dialog shows, and the pattern it lists.
    const std::string& directory() const { return directory_; }
    const std::string& wildcard() const { return wildcard_; }
    const std::vector<ListedEntry>& entries() const { return entries_; }
    // What became of a lost current directory ("" when it was found).
    const std::string& notice() const { return notice_; }

    RecallLine& nameField() { return *name_; }

    // Shows `dir` (absolute) with the current pattern; the name field gets the pattern.
    void showDirectory(std::string dir);

    // Acts on a typed name as Enter in the name field does. Returns true when
    // it confirmed a file (the dialog then ends with cmOK).
    bool acceptTyped(std::string_view typed);

    bool handleCommand(CommandId command) override;
    void opened() override;

    static constexpr int dialogWidth = 64;
    static constexpr int dialogHeight = 20;

private:
    void cursorMoved(int index);
    void picked(int index);

    Program& program_;
    std::string wildcard_;
    std::string extension_;
    FilePickerUse use_;
    int historyList_;
    std::string directory_;
    std::string fullName_;
    std::string notice_;
    std::string standIn_;  // the directory shown in place of a lost current one
    std::vector<ListedEntry> entries_;
    StaticText* mark_ = nullptr;
    RecallLine* name_ = nullptr;
    PickList* list_ = nullptr;
    FileInfoPane* info_ = nullptr;
};

} // namespace tui::files
