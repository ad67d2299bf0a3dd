#pragma once

#include "tui/Geometry.h"
#include "tui/Keys.h"

namespace tui {

enum class EventType {
    Nothing,  // no event, or one already handled
    Key,      // a key press: `key` (and its character through keyChar())
    Mouse,    // a left-button click at `where` (screen cells); `doubleClick` for a double click
    Wheel,    // the mouse wheel turned over `where`: `wheel` steps, negative away from the user
    Command,  // a command: `command`
    Resize,   // the screen changed its size
    Dry,      // the input ran out (a headless script, a lost terminal): every loop ends, dialogs with Cancel
};

struct Event {
    EventType type = EventType::Nothing;
    KeyCode key = kbNoKey;
    Point where{};
    bool doubleClick = false;
    CommandId command = 0;
    int wheel = 0;

    static Event keyPress(KeyCode code) { return {EventType::Key, code, {}, false, 0}; }
    static Event click(Point at, bool twice = false) { return {EventType::Mouse, kbNoKey, at, twice, 0}; }
    static Event commandEvent(CommandId id) { return {EventType::Command, kbNoKey, {}, false, id}; }
    static Event wheelTurn(Point at, int steps) { return {EventType::Wheel, kbNoKey, at, false, 0, steps}; }

    // Marks the event handled.
    void clear() { *this = Event{}; }
    bool isCommand(CommandId id) const { return type == EventType::Command && command == id; }
};

} // namespace tui
