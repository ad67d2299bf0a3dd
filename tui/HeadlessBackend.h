#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tui/Backend.h"

namespace tui {

// A screen without a terminal, for tests. A test queues a script of steps (keys,
// typed text, clicks, captures, resizes) before it calls the code under test;
// every modal loop takes its input from the script. When the script runs dry the
// backend gives EventType::Dry, every open modal loop ends with Cancel and
// ranDry() turns true, so a test never hangs and can tell that it ran out.
class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(int width = 80, int height = 25);

    // Script steps, taken in the order queued.
    void pushKey(KeyCode code);
    void pushKeys(std::initializer_list<KeyCode> codes);
    void typeText(std::string_view text);     // one charKey() step per printable character; others are skipped
    void click(int x, int y);                 // screen cells, 0-based
    void doubleClick(int x, int y);
    void capture();                           // records the screen as it stands at this step
    void resize(int width, int height);       // the screen changes size (a Resize event)
    void pushEvent(const Event& event);

    // The last frame presented, as UTF-8 lines (one per row, full width).
    std::vector<std::string> lines() const;
    std::string row(int y) const;
    // The whole screen, rows joined by '\n'.
    std::string text() const;
    // The visible text cursor of the last frame, if any.
    std::optional<Point> cursor() const { return cursor_; }

    // The screens recorded by capture() steps, in order.
    const std::vector<std::vector<std::string>>& captures() const { return captures_; }
    bool ranDry() const { return ranDry_; }
    std::size_t pendingSteps() const { return script_.size(); }

    Point size() const override { return {width_, height_}; }
    void present(const Canvas& frame, std::optional<Point> cursor) override;
    Event waitEvent() override;
    // Consumes the next step only when it is the Esc or the Ctrl-C key, and says whether it was.
    bool pollEscape() override;

private:
    struct Step {
        enum class Kind { Input, Capture, Resize } kind;
        Event event;
        Point newSize;
    };

    int width_;
    int height_;
    Canvas screen_;
    std::optional<Point> cursor_;
    std::deque<Step> script_;
    std::vector<std::vector<std::string>> captures_;
    bool ranDry_ = false;
};

} // namespace tui
