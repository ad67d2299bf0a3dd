/*
 * Draws the whole screen into one canvas, hands it to the backend, then waits for an event and
 * passes it on, until a quit command or the end of the input. A modal dialog runs the same cycle
 * in a nested loop, so it can be opened from within a command. Windows are borrowed pointers in a
 * list ordered from back to front, and they use desktop coordinates, while bars and events use
 * screen coordinates. Once the input has run dry, a new dialog cancels at once, which lets nested
 * loops unwind.
 */
#include "tui/Program.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "tui/Controls.h"

namespace tui {

Program::Program(std::unique_ptr<Backend> backend) : backend_(std::move(backend))
{
    layout();
}

Program::~Program() = default;

Rect Program::desktopArea() const
{
    const Point s = backend_->size();
    // The right and bottom edges are exclusive: on 80 by 25 the desktop is rows 1 to 23, between
    // the two bars. On one or two rows the bottom stays at 1, so the height is 0 and not negative.
    return {0, 1, s.x, s.y - 1 > 1 ? s.y - 1 : 1};
}

Point Program::desktopSize() const
{
    const Rect d = desktopArea();
    return {d.width(), d.height()};
}

// The constructor does not call this: during construction C++ would not reach builders overridden
// in a derived class.
void Program::installBars()
{
    const Point s = backend_->size();
    menuBar_ = buildMenuBar({0, 0, s.x, 1});
    statusLine_ = buildStatusLine({0, s.y - 1, s.x, s.y});
}

std::unique_ptr<MenuBar> Program::buildMenuBar(Rect)
{
    // Null means no bar; draw then fills the row with blanks, and the key and mouse handling skips
    // it.
    return nullptr;
}

std::unique_ptr<StatusLine> Program::buildStatusLine(Rect)
{
    return nullptr;
}

// Runs once before there are any bars, hence the null checks, and again on each Resize event.
// Dialogs are not placed here; execView does that on its next pass.
void Program::layout()
{
    const Point s = backend_->size();
    canvas_.resize(s.x, s.y);
    if (menuBar_) {
        menuBar_->setBounds({0, 0, s.x, 1});
    }
    if (statusLine_) {
        statusLine_->setBounds({0, s.y - 1, s.x, s.y});
    }
}

// Paints from back to front, so later steps cover earlier ones: desktop, backdrop, windows, bars,
// then an open menu box.
void Program::draw()
{
    const Point s = backend_->size();
    // The size can change before the Resize event arrives: the curses pollEscape holds a resize
    // back while long work may still redraw.
    if (canvas_.width() != s.x || canvas_.height() != s.y) {
        canvas_.resize(s.x, s.y);
    }
    const Rect screen{0, 0, s.x, s.y};
    DrawContext all(canvas_, {0, 0}, screen);
    all.fill(screen, U' ', Style::Desktop);
    const Rect desk = desktopArea();
    DrawContext desktop = all.child(desk);
    desktop.fill({0, 0, desk.width(), desk.height()}, glyph::lightShade, Style::Desktop);
    if (backdrop_ != nullptr) {
        backdrop_->setBounds({0, 0, desk.width(), desk.height()});
        DrawContext under = desktop.child(backdrop_->bounds());
        backdrop_->draw(under);
    }
    for (View* w : windows_) {
        const Rect b = w->bounds();
        // The shadow is two columns on the right, starting one row down, and one row below,
        // starting two columns in. A window at 10, 5 to 30, 12 shades columns 30 and 31 of rows 6
        // to 12, and columns 12 to 29 of row 12. It is laid before the window itself but over the
        // windows further back.
        desktop.shade({b.x2, b.y1 + 1, b.x2 + 2, b.y2 + 1});
        desktop.shade({b.x1 + 2, b.y2, b.x2, b.y2 + 1});
        DrawContext sub = desktop.child(b);
        w->draw(sub);
    }
    if (menuBar_) {
        DrawContext bar = all.child(menuBar_->bounds());
        menuBar_->draw(bar);
    } else {
        all.fill({0, 0, s.x, 1}, U' ', Style::MenuText);
    }
    if (statusLine_) {
        DrawContext line = all.child(statusLine_->bounds());
        statusLine_->draw(line);
    } else {
        all.fill({0, s.y - 1, s.x, s.y}, U' ', Style::StatusText);
    }
    if (menuBar_ && menuBar_->isOpen()) {
        // Gets the full-screen context, since the box reaches below the bar's single row.
        menuBar_->drawBox(all);
    }
}

void Program::redraw()
{
    draw();
    std::optional<Point> cursor;
    // Only the top window may show a cursor, and an open menu hides it.
    if (!windows_.empty() && !(menuBar_ && menuBar_->isOpen())) {
        View* top = windows_.back();
        if (auto c = top->cursor()) {
            const Rect desk = desktopArea();
            // From window to desktop to screen coordinates; a point off the desktop would land on
            // a bar or outside the screen, so it is dropped.
            const Point p{desk.x1 + top->bounds().x1 + c->x, desk.y1 + top->bounds().y1 + c->y};
            if (desk.contains(p)) {
                cursor = p;
            }
        }
    }
    backend_->present(canvas_, cursor);
}

// Waits until there is something to handle. The backend returns an empty event when idle, which
// brings the loop back to the stop check.
Event Program::nextEvent()
{
    Event ev;
    while (ev.type == EventType::Nothing) {
        // Asked to stop: the input counts as run dry, so every loop ends and dialogs cancel.
        if (stopCheck_ && stopCheck_()) {
            ev = Event{EventType::Dry, kbNoKey, {}, false, 0};
            break;
        }
        ev = backend_->waitEvent();
    }
    if (ev.type == EventType::Dry) {
        ranDry_ = true;
    } else if (ev.type == EventType::Resize) {
        // The layout is updated before the caller sees the event, so its next redraw uses the new
        // bar positions.
        layout();
    }
    return ev;
}

// Moves a rectangle without changing its size. An axis with more room than the design desktop
// centres it: size 40 in room 100 starts at 30. Otherwise it keeps its place but is pulled back to
// fit: 40 at 50 in room 80 starts at 40. A size beyond the room starts at 0.
Rect placeOnDesktop(Rect design, Point desktop)
{
    const int w = design.width();
    const int h = design.height();
    const auto place = [](int at, int size, int room, int designRoom) {
        if (room > designRoom) {
            return std::max(0, (room - size) / 2);
        }
        return std::max(0, std::min(at, room - size));
    };
    const int x = place(design.x1, w, desktop.x, designDesktop.x);
    const int y = place(design.y1, h, desktop.y, designDesktop.y);
    return {x, y, x + w, y + h};
}

namespace {

// Stands in for a dialog that the terminal is too small for: it says how large
// the terminal must be, and the dialog comes back once it is.
class TooSmallNotice : public View {
public:
    TooSmallNotice() : View({0, 0, 0, 0}) {}

    void update(Point needed, Point desktop)
    {
        lines_ = {"This dialog needs a terminal", "of at least " + std::to_string(needed.x) + " columns and " +
                                                  std::to_string(needed.y) + " rows.",
                  "Enlarge it, or press Esc."};
        int w = 0;
        for (const auto& line : lines_) {
            // Two columns on each side for the frame and a gap, matching the text at column 2 in
            // draw. With "80 columns and 25 rows" the longest line has 35 characters, so the box
            // is 39 wide and 5 high.
            w = std::max(w, static_cast<int>(line.size()) + 4);
        }
        const int h = static_cast<int>(lines_.size()) + 2;
        const int x = std::max(0, (desktop.x - w) / 2);
        const int y = std::max(0, (desktop.y - h) / 2);
        setBounds({x, y, x + w, y + h});
    }

    void draw(DrawContext& context) override
    {
        const Rect all{0, 0, width(), height()};
        context.fill(all, U' ', Style::DialogBack);
        context.frame(all, true, Style::DialogFrame);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            context.text(2, static_cast<int>(i) + 1, lines_[i], Style::StaticText);
        }
    }

private:
    std::vector<std::string> lines_;
};

} // namespace

// Runs a dialog until it ends and returns its result. Size and position are worked out anew on
// each pass, so a resize takes effect without handling of its own.
CommandId Program::execView(Dialog& dialog)
{
    if (ranDry_) {
        return cmCancel;
    }
    // The loop overwrites the bounds, so the original ones are kept for placement and put back at
    // the end.
    const Rect design = dialog.bounds();
    dialog.beginModal();
    TooSmallNotice notice;
    View* shown = nullptr;
    bool opened = false;
    while (!dialog.ended()) {
        const Point desk = desktopSize();
        if (const std::optional<Rect> own = dialog.boundsOn(desk)) {
            dialog.setBounds(*own);
        }
        const Rect wantedSize = dialog.boundsOn(desk).value_or(design);
        const bool fits = wantedSize.width() <= desk.x && wantedSize.height() <= desk.y;
        if (fits && !dialog.anchored()) {
            dialog.setBounds(placeOnDesktop(design, desk));
        } else if (!fits) {
            const Point s = backend_->size();
            // Adds the rows taken by the bars and never asks for less than the present size. A 60
            // by 22 dialog on a 50 by 30 screen asks for 60 columns and 30 rows.
            notice.update({std::max(design.width(), s.x), std::max(design.height() + (s.y - desk.y), s.y)}, desk);
        }
        View* wanted = fits ? static_cast<View*>(&dialog) : &notice;
        // The window list changes only when dialog and notice swap places; adding on every pass
        // would pile up duplicates.
        if (shown != wanted) {
            if (shown != nullptr) {
                removeWindow(*shown);
            }
            addWindow(*wanted);
            shown = wanted;
        }
        redraw();
        // opened() runs once, after the dialog has first been drawn. Going round again redraws
        // what it changed and checks whether it ended the dialog.
        if (fits && !opened) {
            opened = true;
            dialog.opened();
            continue;
        }
        const Event ev = nextEvent();
        if (!fits) {
            // Only Esc reaches a dialog that cannot be seen.
            if (ev.type == EventType::Dry || (ev.type == EventType::Key && isCancelKey(ev.key))) {
                dialog.endModal(cmCancel);
            }
            continue;
        }
        const Rect desktop = desktopArea();
        // Takes off the desktop origin and the dialog's corner: a click at 25, 8 with the desktop
        // at 0, 1 and the dialog at 20, 4 becomes 5, 3.
        const Point local{ev.where.x - desktop.x1 - dialog.bounds().x1, ev.where.y - desktop.y1 - dialog.bounds().y1};
        const bool inside = Rect{0, 0, dialog.width(), dialog.height()}.contains(local);
        switch (ev.type) {
        case EventType::Dry: dialog.endModal(cmCancel); break;
        case EventType::Key: dialog.handleKey(ev); break;
        case EventType::Mouse:
            // The dialog is modal, so clicks outside it are dropped and do not reach the windows
            // behind.
            if (inside) {
                dialog.handleMouse(ev, local);
            }
            break;
        case EventType::Wheel:
            if (inside) {
                dialog.handleWheel(ev.wheel, local);
            }
            break;
        default: break;
        }
    }
    // Null when the dialog had already ended before the first pass.
    if (shown != nullptr) {
        removeWindow(*shown);
    }
    dialog.setBounds(design);
    return dialog.result();
}

void Program::run()
{
    quit_ = false;
    while (!quit_) {
        redraw();
        handleIdleEvent(nextEvent());
    }
    // Shows what the last command left on the screen, as the loop ends without another draw.
    redraw();
}

// A key is offered in a fixed order, and the first taker wins: Ctrl-C, a menu's key, a menu
// command's key, the status line, then the desktop.
void Program::handleIdleEvent(const Event& ev)
{
    switch (ev.type) {
    case EventType::Dry: quit_ = true; return;
    case EventType::Command: {
        // dispatchCommand may clear its event, so it gets a copy.
        Event e = ev;
        dispatchCommand(e);
        return;
    }
    case EventType::Key: {
        if (statusLine_) {
            statusLine_->clearNote();
        }
        CommandId cmd = 0;
        if (ev.key == kbCtrlC) {
            // On the desktop Ctrl-C does what Exit does, by the same command.
            Event e = Event::commandEvent(cmQuit);
            dispatchCommand(e);
            return;
        }
        if (menuBar_) {
            if (const int m = menuBar_->menuForKey(ev.key); m >= 0) {
                runMenu(m);
                return;
            }
            cmd = menuBar_->commandForKey(ev.key);
        }
        if (cmd == 0 && statusLine_) {
            cmd = statusLine_->commandForKey(ev.key);
        }
        if (cmd != 0) {
            Event e = Event::commandEvent(cmd);
            dispatchCommand(e);
        } else {
            handleDesktopKey(ev);
        }
        return;
    }
    case EventType::Mouse: {
        if (statusLine_) {
            statusLine_->clearNote();
        }
        if (menuBar_ && menuBar_->bounds().contains(ev.where)) {
            if (const int m = menuBar_->menuAt(ev.where.x); m >= 0) {
                runMenu(m);
            }
            return;
        }
        if (statusLine_ && statusLine_->bounds().contains(ev.where)) {
            if (const CommandId cmd = statusLine_->commandAt(ev.where.x); cmd != 0) {
                Event e = Event::commandEvent(cmd);
                dispatchCommand(e);
            }
        }
        return;
    }
    default: return;
    }
}

// The chosen command is dispatched only after execute has returned; 0 means nothing was chosen.
void Program::runMenu(int index)
{
    if (!menuBar_ || menuBar_->menus().empty()) {
        return;
    }
    const CommandId cmd = menuBar_->execute(*this, index);
    if (cmd != 0) {
        Event e = Event::commandEvent(cmd);
        dispatchCommand(e);
    }
}

void Program::dispatchCommand(Event& event)
{
    // The handler goes first and can clear the event to keep the built-in quit or menu action from
    // running.
    handleCommand(event);
    if (event.isCommand(cmQuit)) {
        endRun();
        event.clear();
    } else if (event.isCommand(cmMenu)) {
        event.clear();
        runMenu(0);
    }
}

bool Program::escapePressed()
{
    // The backend is asked first even when a stop is pending; the curses one also discards the
    // keys typed meanwhile.
    return backend_->pollEscape() || (stopCheck_ && stopCheck_());
}

void Program::addWindow(View& view)
{
    // The last entry is the top window. The list does not own the view, so it must be removed
    // before it is destroyed.
    windows_.push_back(&view);
}

void Program::removeWindow(View& view)
{
    windows_.erase(std::remove(windows_.begin(), windows_.end(), &view), windows_.end());
}

// ---- ProgressBox ----

ProgressBox::ProgressBox(Program& program, std::string title, std::string text) : program_(program)
{
    const int w = 44;
    const int h = 7;
    box_ = std::make_unique<Dialog>(Rect{0, 0, w, h}, std::move(title));
    // The pointer refers to a control inside box_, and setText uses it later.
    text_ = &box_->add<StaticText>(Rect{2, 2, w - 2, h - 2}, std::move(text));
    box_->centreWithin(program_.desktopSize());
    program_.addWindow(*box_);
    // No event loop runs for this box, so each change must be drawn at once or it would stay
    // unseen during the work.
    program_.redraw();
}

ProgressBox::~ProgressBox()
{
    // Must come before box_ is freed, or the redraw would follow a dangling pointer.
    program_.removeWindow(*box_);
    program_.redraw();
}

void ProgressBox::setText(std::string text)
{
    text_->setText(std::move(text));
    program_.redraw();
}

} // namespace tui
