/*
 * Carries focus, drawing and input through a tree of views. Keys go down the chain of focused
 * children, while clicks and wheel steps go to the child under the pointer, their coordinates
 * shifted at each level. Commands climb the owner_ links instead.
 */
#include "tui/View.h"

#include <algorithm>

namespace tui {

// Looks one level up only: a view can be the focused child of a group that does not itself have
// the focus.
bool View::isFocused() const
{
    return owner_ != nullptr && owner_->focused() == this;
}

void View::focus()
{
    if (owner_ != nullptr) {
        owner_->setFocus(this);
        owner_->focus();
    }
}

void View::postCommand(CommandId command)
{
    // The search starts at the owner, so a group that posts a command is not asked to handle it
    // itself.
    for (Group* g = owner_; g != nullptr; g = g->owner()) {
        if (g->handleCommand(command)) {
            return;
        }
    }
}

void Group::adopt(std::unique_ptr<View> view)
{
    view->owner_ = this;
    children_.push_back(std::move(view));
}

void Group::setFocus(View* child)
{
    if (child == focused_ || child == nullptr || child->owner_ != this || !child->focusable()) {
        return;
    }
    View* old = focused_;
    // focused_ changes before either call, so isFocused() already gives the new answer inside
    // focusChanged().
    focused_ = child;
    if (old != nullptr) {
        old->focusChanged(false);
    }
    child->focusChanged(true);
}

void Group::focusNext(bool forward)
{
    if (children_.empty()) {
        return;
    }
    const auto n = static_cast<long>(children_.size());
    long start = -1;
    for (long i = 0; i < n; ++i) {
        if (children_[static_cast<std::size_t>(i)].get() == focused_) {
            start = i;
        }
    }
    // With no focus yet, the first step lands on index 0 going forward or on n - 1 going back.
    if (start < 0) {
        start = forward ? -1 : n;
    }
    for (long step = 1; step <= n; ++step) {
        long i = forward ? start + step : start - step;
        // The added n keeps the index from going negative: with 3 children, one step back from 0
        // gives -1, which becomes 2.
        i = ((i % n) + n) % n;
        View* v = children_[static_cast<std::size_t>(i)].get();
        if (v->focusable()) {
            setFocus(v);
            return;
        }
    }
}

void Group::focusFirst()
{
    if (focused_ == nullptr) {
        focusNext(true);
    }
}

void Group::draw(DrawContext& context)
{
    for (auto& child : children_) {
        DrawContext sub = context.child(child->bounds());
        child->draw(sub);
    }
}

bool Group::handleKey(const Event& key)
{
    if (focused_ != nullptr && focused_->handleKey(key)) {
        return true;
    }
    // A focused inner group takes Tab first, so Tab wraps within that group and does not leave it.
    // The key counts as used even when no child can take the focus.
    if (key.key == kbTab || key.key == kbShiftTab) {
        focusNext(key.key == kbTab);
        return true;
    }
    const bool plain = focused_ == nullptr || !focused_->takesText();
    return handleShortcut(key, plain);
}

bool Group::handleShortcut(const Event& key, bool plainLetters)
{
    for (auto& child : children_) {
        if (child->handleShortcut(key, plainLetters)) {
            return true;
        }
    }
    return false;
}

bool Group::handleMouse(const Event& click, Point local)
{
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        View* child = it->get();
        if (child->bounds().contains(local)) {
            if (child->focusable()) {
                setFocus(child);
            }
            // The child's answer is final: a click it does not use is not offered to views behind
            // it.
            return child->handleMouse(click, {local.x - child->bounds().x1, local.y - child->bounds().y1});
        }
    }
    return false;
}

bool Group::handleWheel(int steps, Point local)
{
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        View* child = it->get();
        if (child->bounds().contains(local)) {
            return child->handleWheel(steps, {local.x - child->bounds().x1, local.y - child->bounds().y1});
        }
    }
    return false;
}

// A group without a focusable child is passed over by Tab.
bool Group::focusable() const
{
    return std::any_of(children_.begin(), children_.end(), [](const auto& c) { return c->focusable(); });
}

std::optional<Point> Group::cursor() const
{
    if (focused_ == nullptr) {
        return std::nullopt;
    }
    auto c = focused_->cursor();
    if (!c) {
        return std::nullopt;
    }
    // Each nested group adds its child's origin in turn, so the result is in this group's
    // coordinates.
    return Point{c->x + focused_->bounds().x1, c->y + focused_->bounds().y1};
}

bool Group::handleCommand(CommandId command)
{
    (void)command;
    return false;
}

} // namespace tui
