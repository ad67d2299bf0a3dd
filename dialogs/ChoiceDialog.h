#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tui/Geometry.h"

namespace tui {
class Program;
}

namespace dialogs {

// Where the parts of a "choose one of these" dialog sit: the dialog on the
// desktop, then the radio list, its label (always at 2, 2, 30, 3), "~O~k"
// (the default button) and "Cancel" inside it.
struct ChoiceLayout {
    tui::Rect bounds;
    std::string_view title;
    tui::Rect choices;
    std::string_view label;
    tui::Rect ok;
    tui::Rect cancel;
};

// Runs the dialog on `program` with `initial` selected. Returns the index of
// the chosen item on OK, or nothing on Cancel.
std::optional<std::uint16_t> chooseOne(tui::Program& program, const ChoiceLayout& layout,
                                       std::span<const std::string_view> items, std::uint16_t initial = 0);

} // namespace dialogs
