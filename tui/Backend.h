#pragma once

#include <optional>

#include "tui/Canvas.h"
#include "tui/Event.h"
#include "tui/Geometry.h"

namespace tui {

// Where the screen goes and where input comes from: the real terminal
// (NcursesBackend) or a scripted grid for tests (HeadlessBackend).
class Backend {
public:
    virtual ~Backend() = default;

    // The screen size in cells (x = columns, y = rows).
    virtual Point size() const = 0;

    // Shows a whole frame. `cursor` is the screen cell of a visible text cursor,
    // or nothing to hide it.
    virtual void present(const Canvas& frame, std::optional<Point> cursor) = 0;

    // The next input event, waiting for it. It may come back with
    // EventType::Nothing after a signal or a while without input (the caller
    // then looks at its stop check and asks again). A headless script that has
    // run out gives EventType::Dry (and keeps giving it).
    virtual Event waitEvent() = 0;

    // Without waiting: consumes pending input and tells whether Esc (or Ctrl-C,
    // which stops long work the same way) was among it.
    virtual bool pollEscape() = 0;
};

} // namespace tui
