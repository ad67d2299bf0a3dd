#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "tui/Backend.h"

namespace tui {

// The real terminal through ncurses. Constructing it takes over the terminal
// (full screen, keypad, mouse clicks and the wheel, in SGR reports where the
// terminal has them, a short Esc delay so that Esc and Alt
// prefixes both work, colours when there are any, UTF-8 box drawing when the
// locale allows); destroying it gives the terminal back. Ctrl-C arrives as the
// key kbCtrlC and Ctrl-\ as nothing, so neither ends the program. The terminal
// is also given back on SIGQUIT, on crash signals and on std::terminate
// (restored first, then the reason goes to stderr); SIGINT, SIGTERM and SIGHUP
// are left to the program's stop check (waitEvent returns at least every
// 200 ms with nothing so that it is looked at). Only one may exist at a time.
class NcursesBackend : public Backend {
public:
    NcursesBackend();
    ~NcursesBackend() override;
    NcursesBackend(const NcursesBackend&) = delete;
    NcursesBackend& operator=(const NcursesBackend&) = delete;

    Point size() const override;
    void present(const Canvas& frame, std::optional<Point> cursor) override;
    Event waitEvent() override;
    bool pollEscape() override;

    // Gives the terminal back; safe to call more than once.
    void restore();

    // Gives the terminal back with async-signal-safe calls only, for a signal
    // handler that must end the process at once.
    static void restoreFromSignalHandler();

private:
    Event translate(int status, unsigned key);
    // The event of an SGR mouse report (a left press is a click; two on one
    // cell in quick succession a double click; the wheel turns), or nothing.
    Event mouseEvent(std::string_view body);
    bool utf8_ = false;
    bool pendingResize_ = false;
    bool havePress_ = false;
    Point lastPressAt_{};
    std::chrono::steady_clock::time_point lastPressTime_{};
};

} // namespace tui
