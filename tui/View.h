#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "tui/Canvas.h"
#include "tui/Event.h"
#include "tui/Geometry.h"

namespace tui {

class Group;

// Anything drawn on the screen. A view has fixed bounds in its owner's
// coordinates (inside a dialog: the frame is row 0 and column 0).
class View {
public:
    explicit View(Rect bounds) : bounds_(bounds) {}
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Rect bounds() const { return bounds_; }
    void setBounds(Rect bounds) { bounds_ = bounds; }
    int width() const { return bounds_.width(); }
    int height() const { return bounds_.height(); }
    Group* owner() const { return owner_; }

    // Draws the view; (0, 0) of the context is the view's top-left cell.
    virtual void draw(DrawContext& context) = 0;

    // A key for the focused view. Returns true when the key was used.
    virtual bool handleKey(const Event& key) { (void)key; return false; }

    // A key that the focused view did not use, offered to every view of the
    // group in insertion order: Alt+letter, and the letter alone when
    // `plainLetters` (the focus is not on a view that takes typed text).
    // Returns true when the view acted on it.
    virtual bool handleShortcut(const Event& key, bool plainLetters)
    {
        (void)key;
        (void)plainLetters;
        return false;
    }

    // A click at `local` (the view's own coordinates, inside its bounds). A
    // focusable view has already been focused. Returns true when used.
    virtual bool handleMouse(const Event& click, Point local)
    {
        (void)click;
        (void)local;
        return false;
    }

    // The mouse wheel over `local`: `steps` lines, negative towards the top.
    // The focus stays where it is. Returns true when the view scrolled.
    virtual bool handleWheel(int steps, Point local)
    {
        (void)steps;
        (void)local;
        return false;
    }

    // Whether Tab, Shift-Tab and clicks can give this view the focus.
    virtual bool focusable() const { return false; }
    // Whether typed letters belong to this view's text (then letters alone are no shortcuts).
    virtual bool takesText() const { return false; }
    // Called when the view gains (true) or loses (false) the focus.
    virtual void focusChanged(bool focused) { (void)focused; }
    // The text cursor in the view's own coordinates while it has the focus.
    virtual std::optional<Point> cursor() const { return std::nullopt; }

    bool isFocused() const;
    // Makes this view the focused one of its owner (and the owner of its owner).
    void focus();

    // Sends a command up the owner chain (a button's press); the first group
    // that handles it ends there. A view without an owner drops it.
    void postCommand(CommandId command);

private:
    friend class Group;
    Rect bounds_;
    Group* owner_ = nullptr;
};

// A view made of views. The insertion order is the focus order (Tab and
// Shift-Tab) and the drawing order (later views in front).
class Group : public View {
public:
    explicit Group(Rect bounds) : View(bounds) {}

    // Inserts a view, which the group then owns; returns it for further setup.
    template <class T>
    T& insert(std::unique_ptr<T> view)
    {
        T& ref = *view;
        adopt(std::move(view));
        return ref;
    }
    template <class T, class... Args>
    T& add(Args&&... args)
    {
        return insert(std::make_unique<T>(std::forward<Args>(args)...));
    }

    // The children in insertion order.
    const std::vector<std::unique_ptr<View>>& children() const { return children_; }

    // The focused child, or nullptr when no child can take the focus.
    View* focused() const { return focused_; }
    // Focuses `child` (one of this group's views); ignored for a non-focusable one.
    void setFocus(View* child);
    // Moves the focus to the next (or previous) focusable child, wrapping round.
    void focusNext(bool forward = true);
    // Focuses the first focusable child when none is focused yet.
    void focusFirst();

    void draw(DrawContext& context) override;
    // The focused child first; then Tab / Shift-Tab; then the shortcuts of all children.
    bool handleKey(const Event& key) override;
    bool handleShortcut(const Event& key, bool plainLetters) override;
    // The frontmost child under the click gets it (focused first if it can be).
    bool handleMouse(const Event& click, Point local) override;
    // The frontmost child under the pointer gets it; the focus does not move.
    bool handleWheel(int steps, Point local) override;
    bool focusable() const override;
    std::optional<Point> cursor() const override;

    // A command from a child. Returns true when handled here; the default
    // passes it on to the owner.
    virtual bool handleCommand(CommandId command);

private:
    void adopt(std::unique_ptr<View> view);
    std::vector<std::unique_ptr<View>> children_;
    View* focused_ = nullptr;
};

} // namespace tui
