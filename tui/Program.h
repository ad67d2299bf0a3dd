#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tui/Backend.h"
#include "tui/Canvas.h"
#include "tui/Dialog.h"
#include "tui/Event.h"
#include "tui/MenuBar.h"
#include "tui/StatusLine.h"

namespace tui {

class StaticText;

// The desktop that every dialog's bounds were made for: an 80 by 25 terminal
// less its two bars.
inline constexpr Point designDesktop{80, 23};

// Where a dialog of `design` bounds goes on a desktop of `desktop` size. Along
// a side longer than the design desktop's the dialog is centred; along one no
// longer, it keeps its place but moves back just enough to stay whole on the
// desktop (buttons included). The size never changes; a dialog larger than the
// desktop starts at 0 (Program::execView then shows a notice instead).
Rect placeOnDesktop(Rect design, Point desktop);

// The one context of a run: it owns the backend, the desktop (the rows between
// the menu bar and the status line), the menu bar and the status line, and it
// runs the event loops. Whoever runs a dialog is handed the program and runs
// it with execView(); nothing reaches it through a global.
//
// A program built directly has no menu bar and no status line; an application
// class derives from it, overrides buildMenuBar() / buildStatusLine() and calls
// installBars() from its constructor, and takes its own commands in
// handleCommand().
class Program {
public:
    explicit Program(std::unique_ptr<Backend> backend);
    virtual ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Backend& backend() { return *backend_; }
    MenuBar* menuBar() { return menuBar_.get(); }
    StatusLine* statusLine() { return statusLine_.get(); }

    // The desktop on the screen: from row 1 to the row above the last one.
    // Dialog bounds are in desktop coordinates (0, 0 is the desktop's top-left cell).
    Rect desktopArea() const;
    // The desktop's width (x) and height (y).
    Point desktopSize() const;

    // The valid-view test applied to a new dialog before it runs.
    virtual bool validView(const Dialog& dialog) const { return dialog.valid(); }

    // Runs `dialog` modally on the desktop: a nested event loop until the
    // dialog ends. Returns how it ended: cmOK, cmCancel or another button's
    // command. When the input has run dry it returns cmCancel at once. The
    // dialog is placed by placeOnDesktop (unless anchored) afresh after every
    // event, so a resize moves it; while the desktop is too small for it, a
    // notice says how large the terminal must be and only Esc (Cancel) works.
    // Afterwards the dialog has its own bounds again.
    CommandId execView(Dialog& dialog);

    // The main event loop: runs until the quit command (or until a headless
    // script runs dry).
    void run();
    // Makes run() return after the current event.
    void endRun() { quit_ = true; }

    // A key on the desktop that neither bar uses. Returns whether it was used;
    // the default uses none.
    virtual bool handleDesktopKey(const Event& key)
    {
        (void)key;
        return false;
    }

    // The event handler of the main loop, given every command event (menu
    // choices, status-line keys): first handleCommand(), then, for an event it
    // left, the layer's own handling: cmQuit ends run(), cmMenu opens the menu
    // bar (and the command chosen there comes back here). Handled events are
    // cleared.
    void dispatchCommand(Event& event);

    // Draws everything and shows it now.
    void redraw();

    // For a long command on the one thread: consumes pending input without
    // waiting and tells whether Esc or Ctrl-C was pressed, or the stop check
    // asks to stop.
    bool escapePressed();

    // A test the event loops make before each wait for input (a signal recorded,
    // say). Once it is true the input counts as run dry: every dialog ends with
    // Cancel, the menus close and run() returns.
    void setStopCheck(std::function<bool()> check) { stopCheck_ = std::move(check); }

    // Shows a view on the desktop in front of everything, without running it
    // modally; removeWindow() takes it away again. The caller keeps ownership.
    void addWindow(View& view);
    void removeWindow(View& view);

    // A view drawn on the desktop beneath every window, given the whole desktop
    // as its bounds at each drawing (it paints only what it wants). It never
    // has the focus and gets no input. The caller keeps ownership; nullptr
    // takes it away.
    void setBackdrop(View* view) { backdrop_ = view; }

    // Whether the input ran dry at some point (headless scripts only).
    bool ranDry() const { return ranDry_; }

    // Recomputes the bars and the desktop for the backend's current size.
    void layout();

protected:
    // The application's own commands, before the layer's; it clears what it
    // handled. The layer's program handles none.
    virtual void handleCommand(Event& event) { (void)event; }

    // Builds the bars through the two builders below; call it from the
    // constructor of the most derived class.
    void installBars();
    virtual std::unique_ptr<MenuBar> buildMenuBar(Rect bounds);
    virtual std::unique_ptr<StatusLine> buildStatusLine(Rect bounds);

private:
    friend class MenuBar;
    void handleIdleEvent(const Event& event);
    // Opens the menu bar on menu `index` and dispatches what it returns.
    void runMenu(int index);
    Event nextEvent();
    void draw();

    std::unique_ptr<Backend> backend_;
    std::unique_ptr<MenuBar> menuBar_;
    std::unique_ptr<StatusLine> statusLine_;
    std::vector<View*> windows_;
    View* backdrop_ = nullptr;
    Canvas canvas_;
    std::function<bool()> stopCheck_;
    bool quit_ = false;
    bool ranDry_ = false;
};

// A small box centred on the desktop that tells what a long command is doing.
// It shows at once; setText() redraws it; it vanishes when destroyed and the
// screen is as before.
class ProgressBox {
public:
    ProgressBox(Program& program, std::string title, std::string text);
    ~ProgressBox();
    ProgressBox(const ProgressBox&) = delete;
    ProgressBox& operator=(const ProgressBox&) = delete;

    void setText(std::string text);

private:
    Program& program_;
    std::unique_ptr<Dialog> box_;
    StaticText* text_ = nullptr;
};

} // namespace tui
