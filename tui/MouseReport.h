#pragma once

#include <optional>
#include <string_view>

#include "tui/Geometry.h"

namespace tui {

// One mouse report of the SGR kind (mode 1006), which a terminal sends as
// Esc [ < button ; column ; row and a final M (pressed) or m (released). Unlike
// the older reports it has no limit on the column or the row.
struct MouseReport {
    enum class Kind {
        Press,      // a button went down (`button`: 0 left, 1 middle, 2 right)
        Release,    // a button went up
        WheelUp,    // the wheel turned away from the user
        WheelDown,  // the wheel turned towards the user
        Motion,     // the pointer moved (with a button held, or any-motion mode)
        Other,      // a wheel to the side, or an extra button
    };
    Kind kind = Kind::Other;
    int button = 0;
    Point at{};  // 0-based screen cell
};

// Reads the part of an SGR report after its Esc [ <, final letter included,
// such as "0;12;5M". Returns nothing for anything else: a missing or extra
// field, a sign, a letter among the digits, a zero column or row, numbers too
// large to be a screen cell.
std::optional<MouseReport> parseSgrMouse(std::string_view body);

} // namespace tui
