/*
 * Holds the dialogs and status notes that the commands share. The file prompts all go through
 * runFilePrompt, which can add a two-way question beside the file list; the Save variants loop
 * around it until a name is free, its replacement is agreed to or the user cancels. The text
 * prompts share one dialog and differ in what it opens with. Outcomes come back as an optional or
 * a bool, so a caller can stop on Cancel without touching its data.
 */
#include "dialogs/SharedDialogs.h"

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/ChoiceDialog.h"
#include "io/FileResult.h"
#include "tui/Controls.h"
#include "tui/Dialog.h"
#include "tui/MessageBox.h"
#include "tui/Program.h"
#include "tui/files/FilePicker.h"
#include "tui/files/PathNames.h"
#include "workspace/GeneWorkspace.h"
#include "workspace/SlotHistory.h"

namespace dialogs {

namespace {

// The Open and Save prompts pass the same list number, so they share one history of names.
constexpr int fileHistoryList = 2;
constexpr std::size_t promptBlanks = 80;

// With `anyEntry`, a name that exists as something other than a regular file
// (a FIFO, a device) is taken too, for the caller to say what it is.
// A question of two answers that a file dialog asks beside its file list.
struct FileDialogChoice {
    std::string_view label;
    std::array<std::string_view, 2> items;
    std::uint16_t* value; // the answer it opens on, and the one chosen (also on Cancel)
};

// With `choice`, the dialog also asks that question.
std::optional<std::string> runFilePrompt(tui::Program& program, const char* title, const char* button,
                                         tui::files::FilePickerUse use, bool anyEntry = false,
                                         const FileDialogChoice* choice = nullptr)
{
    tui::files::FilePicker dialog(program, "*.txt", title, "~N~ame", button, use, fileHistoryList);
    tui::RadioButtons* answers = nullptr;
    if (choice != nullptr) {
        // Beneath the buttons.
        answers = &dialog.add<tui::RadioButtons>(
            tui::Rect{47, 13, 62, 15}, std::vector<std::string>{std::string(choice->items[0]), std::string(choice->items[1])});
        dialog.add<tui::Label>(tui::Rect{47, 12, 62, 13}, std::string(choice->label), answers);
        // The answer is preset from the caller's variable, which is what lets a reopened dialog
        // keep the earlier choice.
        answers->setValue(*choice->value);
    }
    // The dialog runs only if validView accepts it; otherwise the outcome is the same as Cancel.
    const bool confirmed = program.validView(dialog) && program.execView(dialog) != tui::cmCancel;
    // The answer is stored before the Cancel test, so it reaches the caller either way. A caller
    // that must keep its old value on Cancel has to pass a local variable, as
    // promptOpenFileAndTopology does.
    if (answers != nullptr) {
        *choice->value = answers->value();
    }
    if (!confirmed) {
        return std::nullopt;
    }
    const std::string& full = dialog.fullName();
    if (full.empty()) {
        return std::nullopt;
    }
    struct stat info {};
    // stat follows symbolic links, so a link to a device counts as the device. Directories stay
    // excluded even with `anyEntry`.
    const bool otherEntry = anyEntry && ::stat(full.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
    // Only Open insists that the entry exists; Save lets a new name through. A missing file is
    // reported once and ends the prompt instead of reopening it.
    if (use == tui::files::FilePickerUse::Open && !fileExists(full) && !otherEntry) {
        showError(program, io::fileMessage(io::FileError::missing(full, false)));
        return std::nullopt;
    }
    // A name is used without the blanks at its end, as a prompt's text is.
    return full.substr(0, full.find_last_not_of(' ') + 1);
}

} // namespace

std::optional<workspace::GeneKind> chooseGeneKind(tui::Program& program, std::string_view title,
                                                  std::string_view label)
{
    // The index chosen is cast straight to GeneKind, so these labels must stay in the order of
    // that enum.
    static constexpr std::array<std::string_view, 3> kinds{"~F~ASTA", "~R~aw Data", "~G~enbank"};
    const std::optional<std::uint16_t> kind =
        chooseOne(program, {{18, 3, 55, 14}, title, {3, 3, 26, 6}, label, {12, 8, 22, 10}, {25, 8, 35, 10}}, kinds);
    if (!kind) {
        return std::nullopt;
    }
    return static_cast<workspace::GeneKind>(*kind);
}

bool promptText(tui::Program& program, std::string_view title, std::string_view label, workspace::PromptText& text)
{
    // Whatever the caller left in `text` is overwritten here, so an earlier answer is offered
    // again only through promptTextAgain.
    text.fillBlanks(promptBlanks);
    return promptTextAgain(program, title, label, text);
}

bool promptTextAgain(tui::Program& program, std::string_view title, std::string_view label,
                     workspace::PromptText& text)
{
    tui::Dialog dialog({18, 6, 62, 15}, std::string(title));
    // The input line takes no more than promptTextCapacity characters, the limit set for a
    // prompt's text.
    auto& input = dialog.add<tui::InputLine>(tui::Rect{3, 3, 40, 4}, workspace::promptTextCapacity);
    dialog.add<tui::Label>(tui::Rect{2, 2, 34, 3}, std::string(label), &input);
    dialog.add<tui::Button>(tui::Rect{15, 6, 25, 8}, "~O~k", tui::cmOK, true);
    dialog.add<tui::Button>(tui::Rect{28, 6, 38, 8}, "Cancel", tui::cmCancel);
    input.setText(text.view());
    if (program.execView(dialog) == tui::cmCancel) {
        // Cancel also wipes the text the prompt opened with, so a refused value does not linger in
        // `text`.
        text.fillBlanks(promptBlanks);
        return false;
    }
    text.assign(input.text());
    return true;
}

std::optional<std::string> promptOpenFile(tui::Program& program)
{
    return runFilePrompt(program, "Open File", "~O~pen", tui::files::FilePickerUse::Open);
}

std::optional<std::string> promptOpenFileAndTopology(tui::Program& program, workspace::Topology& topology)
{
    // A local copy takes the answer, because runFilePrompt writes it back even on Cancel;
    // `topology` changes only once a file is chosen.
    std::uint16_t circular = topology == workspace::Topology::Circular ? 1 : 0;
    const FileDialogChoice choice{"~T~opology", {"~L~inear", "~C~ircular"}, &circular};
    std::optional<std::string> path =
        runFilePrompt(program, "Open File", "~O~pen", tui::files::FilePickerUse::Open, false, &choice);
    if (path) {
        topology = circular == 1 ? workspace::Topology::Circular : workspace::Topology::Linear;
    }
    return path;
}

std::optional<std::string> promptSaveFile(tui::Program& program)
{
    return runFilePrompt(program, "Save File", "O~K~", tui::files::FilePickerUse::Save);
}

bool fileExists(std::string_view name)
{
    // A name past the path limit is refused rather than cut, so it can never
    // stand for a different, shorter name.
    if (name.empty() || name.size() > tui::files::maxFullNameLength || name.find('\0') != std::string_view::npos) {
        return false;
    }
    // The view need not end in a null byte, which stat requires, so the name is copied first.
    const std::string path(name);
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> chooseFileToView(tui::Program& program)
{
    return runFilePrompt(program, "Open File", "~O~pen", tui::files::FilePickerUse::Open, true);
}

std::optional<std::string> chooseResultFile(tui::Program& program, FileUse use)
{
    if (use == FileUse::Read) {
        return promptOpenFile(program);
    }
    // Each round opens a fresh Save dialog. The loop ends on Cancel, on a name that is not yet a
    // regular file, or on Yes.
    while (true) {
        std::optional<std::string> path = promptSaveFile(program);
        if (!path) {
            return std::nullopt;
        }
        // No goes back to the Save dialog, where Cancel ends the command.
        if (!fileExists(*path) || tui::askYesNo(program, replaceQuestion(*path))) {
            return path;
        }
    }
}

std::optional<ChosenResultFile> chooseResultFileAndLayout(tui::Program& program)
{
    ChosenResultFile chosen;
    // Declared outside the loop so that a No to the replace question reopens the dialog with the
    // layout last picked, not with Report.
    std::uint16_t layout = 0;
    const FileDialogChoice choice{"~W~rite as", {"~R~eport", "~T~SV table"}, &layout};
    while (true) {
        std::optional<std::string> path =
            runFilePrompt(program, "Save File", "O~K~", tui::files::FilePickerUse::Save, false, &choice);
        // The item order must match ResultLayout: 0 is Report, 1 is Table.
        chosen.layout = static_cast<ResultLayout>(layout);
        if (!path) {
            return std::nullopt;
        }
        if (!fileExists(*path) || tui::askYesNo(program, replaceQuestion(*path))) {
            chosen.path = std::move(*path);
            return chosen;
        }
    }
}

std::string replaceQuestion(std::string_view path)
{
    return std::filesystem::path(path).filename().string() + " already exists. Replace it?";
}

bool confirmDiscard(tui::Program& program)
{
    // With no unsaved slot the question is skipped and the caller may go on at once.
    const std::vector<workspace::GeneKind> unsaved = workspace::unsavedSlots();
    if (unsaved.empty()) {
        return true;
    }
    std::string kinds;
    for (const workspace::GeneKind kind : unsaved) {
        kinds.append(kinds.empty() ? "" : ", ").append(workspace::geneKindName(kind));
    }
    return tui::askYesNo(program, "Genes not saved: " + kinds + ". Discard them?");
}

void noteWritten(tui::Program& program, std::string_view path, std::string_view summary)
{
    // A program without a status line gets no note, and the write itself is unaffected.
    if (program.statusLine() == nullptr) {
        return;
    }
    // The name loses its beginning rather than the summary its numbers.
    const std::string before = "Wrote ";
    const std::string after = ": " + std::string(summary);
    const int room = program.backend().size().x - 2;
    std::string name(path);
    const auto fixed = static_cast<int>(before.size() + after.size());
    // Shortening needs more than three free columns, so that the dots and at least one character
    // fit; with less room the name stays whole. On 80 columns room is 78. With 15 fixed characters
    // and a name of 70, the total of 85 is too long, so keep is 60 and the note comes to 15 + 3 +
    // 60 = 78.
    if (fixed + static_cast<int>(name.size()) > room && room - fixed > 3) {
        const auto keep = static_cast<std::size_t>(room - fixed - 3);
        // The name is longer than `keep` here, so the subtraction cannot wrap below zero.
        name = "..." + name.substr(name.size() - keep);
    }
    program.statusLine()->setNote(before + name + after);
}

void noteWrittenEmpty(tui::Program& program, std::string_view text)
{
    if (program.statusLine() != nullptr) {
        program.statusLine()->setNote(std::string(text));
    }
}

void showError(tui::Program& program, std::string_view message)
{
    tui::messageBox(program, message, tui::MessageKind::Error);
}

} // namespace dialogs
