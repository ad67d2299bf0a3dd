/*
 * Builds a dialog of radio buttons for one question, runs it and turns its outcome into an index
 * or nothing.
 */
#include "dialogs/ChoiceDialog.h"

#include <string>
#include <vector>

#include "tui/Controls.h"
#include "tui/Dialog.h"
#include "tui/Program.h"

namespace dialogs {

std::optional<std::uint16_t> chooseOne(tui::Program& program, const ChoiceLayout& layout,
                                       std::span<const std::string_view> items, std::uint16_t initial)
{
    tui::Dialog dialog(layout.bounds, std::string(layout.title));
    auto& choices =
        dialog.add<tui::RadioButtons>(layout.choices, std::vector<std::string>(items.begin(), items.end()));
    // Added after the radio list because it is linked to that control by address.
    dialog.add<tui::Label>(tui::Rect{2, 2, 30, 3}, std::string(layout.label), &choices);
    dialog.add<tui::Button>(layout.ok, "~O~k", tui::cmOK, true);
    dialog.add<tui::Button>(layout.cancel, "Cancel", tui::cmCancel);
    choices.setValue(initial);
    // Any result other than cmCancel counts as OK, and the selection is read while the dialog
    // still exists.
    if (program.execView(dialog) == tui::cmCancel) {
        return std::nullopt;
    }
    return choices.value();
}

} // namespace dialogs
