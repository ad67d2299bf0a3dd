/*
 * Plays a queued script of input steps in place of a keyboard and keeps the last presented frame
 * in place of a screen. The push and click methods append steps; waitEvent() removes them in
 * order, carrying out captures on the way and returning the first step that holds an event. The
 * text readers and captures see only what present() last stored, so a frame must be presented
 * before they show a change.
 */
#include "tui/HeadlessBackend.h"

namespace tui {

HeadlessBackend::HeadlessBackend(int width, int height) : width_(width), height_(height), screen_(width, height) {}

void HeadlessBackend::pushKey(KeyCode code)
{
    pushEvent(Event::keyPress(code));
}

void HeadlessBackend::pushKeys(std::initializer_list<KeyCode> codes)
{
    for (KeyCode c : codes) {
        pushKey(c);
    }
}

void HeadlessBackend::typeText(std::string_view text)
{
    for (char c : text) {
        if (charKey(c) != kbNoKey) {
            pushKey(charKey(c));
        }
    }
}

void HeadlessBackend::click(int x, int y)
{
    pushEvent(Event::click({x, y}));
}

void HeadlessBackend::doubleClick(int x, int y)
{
    pushEvent(Event::click({x, y}, true));
}

void HeadlessBackend::capture()
{
    script_.push_back({Step::Kind::Capture, {}, {}});
}

void HeadlessBackend::resize(int width, int height)
{
    script_.push_back({Step::Kind::Resize, {EventType::Resize, kbNoKey, {}, false, 0}, {width, height}});
}

void HeadlessBackend::pushEvent(const Event& event)
{
    // The step is an Input whatever the event's type, so a Resize event queued here leaves size()
    // as it was; only resize() carries a new size.
    script_.push_back({Step::Kind::Input, event, {}});
}

std::vector<std::string> HeadlessBackend::lines() const
{
    std::vector<std::string> out;
    for (int y = 0; y < screen_.height(); ++y) {
        out.push_back(screen_.rowText(y));
    }
    return out;
}

std::string HeadlessBackend::row(int y) const
{
    return screen_.rowText(y);
}

std::string HeadlessBackend::text() const
{
    std::string out;
    for (int y = 0; y < screen_.height(); ++y) {
        if (y > 0) {
            out += '\n';
        }
        out += screen_.rowText(y);
    }
    return out;
}

void HeadlessBackend::present(const Canvas& frame, std::optional<Point> cursor)
{
    screen_ = frame;
    cursor_ = cursor;
}

Event HeadlessBackend::waitEvent()
{
    while (!script_.empty()) {
        // Copied, because pop_front() destroys the element that front() refers to.
        Step step = script_.front();
        script_.pop_front();
        switch (step.kind) {
        // A capture yields no event, so the loop goes on to the next step within the same call.
        case Step::Kind::Capture: captures_.push_back(lines()); break;
        case Step::Kind::Resize:
            width_ = step.newSize.x;
            height_ = step.newSize.y;
            return step.event;
        case Step::Kind::Input: return step.event;
        }
    }
    ranDry_ = true;
    return Event{EventType::Dry, kbNoKey, {}, false, 0};
}

bool HeadlessBackend::pollEscape()
{
    // Only the front step counts: a capture queued ahead of Esc makes this return false. An empty
    // script does too, without setting ranDry_.
    if (!script_.empty() && script_.front().kind == Step::Kind::Input &&
        script_.front().event.type == EventType::Key && isCancelKey(script_.front().event.key)) {
        script_.pop_front();
        return true;
    }
    return false;
}

} // namespace tui
