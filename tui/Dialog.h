#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tui/View.h"

namespace tui {

class Button;

// A framed window that runs modally (Program::execView). Controls are inserted
// with bounds inside the dialog, whose frame takes row 0 and column 0. It ends
// on a button's command, on Esc or a click on the close mark (Cancel), and on
// Enter, which presses the default button.
class Dialog : public Group {
public:
    Dialog(Rect bounds, std::string title);

    const std::string& title() const { return title_; }

    // Ends the modal run with `command` (how execView will report it).
    void endModal(CommandId command);
    bool ended() const { return ended_; }
    CommandId result() const { return result_; }
    // Makes the dialog ready for a new modal run (called by execView).
    void beginModal();

    // Called by execView once the dialog is first on the screen, before it
    // reads a key: a dialog that has something to say at once shows its
    // message box here, over itself.
    virtual void opened() {}

    // Whether the dialog may run (the valid-view test); true unless a subclass says otherwise.
    virtual bool valid() const { return true; }

    // Centres the dialog inside an area of `area` width and height (the desktop's size).
    void centreWithin(Point area);

    // A dialog that opens beside the control that opened it (a drop-down list)
    // keeps the bounds its opener computed; every other dialog is placed on
    // the desktop by Program::execView (placeOnDesktop).
    void setAnchored(bool anchored) { anchored_ = anchored; }
    bool anchored() const { return anchored_; }

    // Bounds of its own on a desktop of the given size (a window that fills
    // the desktop), taken afresh after every event; nothing for the usual
    // placement.
    virtual std::optional<Rect> boundsOn(Point desktop) const
    {
        (void)desktop;
        return std::nullopt;
    }

    // Presses the default button, if there is one. Returns whether it did.
    bool pressDefault();

    void draw(DrawContext& context) override;
    bool handleKey(const Event& key) override;
    bool handleMouse(const Event& click, Point local) override;
    // Every command that reaches the dialog ends its modal run.
    bool handleCommand(CommandId command) override;

    // The columns of the close mark on row 0.
    static constexpr int closeMarkX1 = 2;
    static constexpr int closeMarkX2 = 5;

private:
    std::string title_;
    bool ended_ = false;
    bool anchored_ = false;
    CommandId result_ = 0;
};

} // namespace tui
