/*
 * Keeps the state of one modal run and turns input into its end. beginModal() clears the previous
 * outcome and sets the focus; the input handlers then call endModal(), which only records the
 * command and a flag, to be read through ended() and result(). Keys are offered to the child
 * controls first, while a click on the close mark is taken before they see it.
 */
#include "tui/Dialog.h"

#include <algorithm>

#include "tui/Controls.h"

namespace tui {

Dialog::Dialog(Rect bounds, std::string title) : Group(bounds), title_(std::move(title)) {}

void Dialog::endModal(CommandId command)
{
    ended_ = true;
    result_ = command;
}

void Dialog::beginModal()
{
    ended_ = false;
    result_ = 0;
    focusFirst();
}

void Dialog::centreWithin(Point area)
{
    const int w = width();
    const int h = height();
    // A dialog larger than the area would get a negative origin, so it is held at 0 and runs over
    // the right or bottom instead. A 40 by 9 dialog in an 80 by 23 area lands at (20, 7).
    const int x = std::max(0, (area.x - w) / 2);
    const int y = std::max(0, (area.y - h) / 2);
    setBounds({x, y, x + w, y + h});
}

bool Dialog::pressDefault()
{
    for (auto& child : children()) {
        if (auto* b = dynamic_cast<Button*>(child.get()); b != nullptr && b->isDefault()) {
            b->press();
            return true;
        }
    }
    return false;
}

void Dialog::draw(DrawContext& context)
{
    const Rect all{0, 0, width(), height()};
    context.fill(all, U' ', Style::DialogBack);
    context.frame(all, true, Style::DialogFrame);
    context.put(closeMarkX1, 0, U'[', Style::DialogFrame);
    context.put(closeMarkX1 + 1, 0, glyph::closeMark, Style::DialogFrame);
    context.put(closeMarkX1 + 2, 0, U']', Style::DialogFrame);
    if (!title_.empty()) {
        const int w = markedWidth(title_) + 2;
        int x = (width() - w) / 2;
        if (x < closeMarkX2 + 1) {
            x = closeMarkX2 + 1;
        }
        // In a width of 40, a title 5 cells wide gives w = 7 and x = 16, so its blanks fall on
        // columns 16 and 22.
        if (x + w < width()) {
            context.put(x, 0, U' ', Style::DialogTitle);
            context.text(x + 1, 0, title_, Style::DialogTitle);
            context.put(x + w - 1, 0, U' ', Style::DialogTitle);
        } else {
            // Too long for its blanks: it starts right after the close mark, so that no letter is lost
            // where it can still fit.
            context.text(closeMarkX2, 0, title_, Style::DialogTitle);
        }
        // The title never runs over the right corner.
        context.put(width() - 1, 0, glyph::doubleTopRight, Style::DialogFrame);
    }
    Group::draw(context);
}

bool Dialog::handleKey(const Event& key)
{
    // A control that uses Enter or Esc itself keeps it; the dialog acts only on keys left over.
    if (Group::handleKey(key)) {
        return true;
    }
    if (key.key == kbEnter) {
        return pressDefault();
    }
    if (isCancelKey(key.key)) {
        endModal(cmCancel);
        return true;
    }
    return false;
}

bool Dialog::handleMouse(const Event& click, Point local)
{
    if (local.y == 0 && local.x >= closeMarkX1 && local.x < closeMarkX2) {
        endModal(cmCancel);
        return true;
    }
    return Group::handleMouse(click, local);
}

bool Dialog::handleCommand(CommandId command)
{
    endModal(command);
    return true;
}

} // namespace tui
