/*
 * Implements the dialog controls: captions, wrapped text, buttons, radio clusters and a one-line
 * text field. Key and mouse handlers return true when they have used the event and false when it
 * is left for others. The shortcut handlers compare the key's letter with the one marked in a
 * caption, then focus a control, post a command or select an item. Radio items share one layout
 * calculation between drawing and hit testing, while the text field keeps its cursor and scroll
 * position in step after each edit or move.
 */
#include "tui/Controls.h"

#include <algorithm>

#include "util/AsciiCase.h"

namespace tui {

namespace {

// The letter a key stands for as a shortcut: Alt+letter always, a plain letter
// only when allowed. 0 when the key is no such letter.
char shortcutLetter(const Event& key, bool plainAllowed)
{
    if (key.type != EventType::Key) {
        return '\0';
    }
    if (const char alt = altKeyLetter(key.key); alt != '\0') {
        return alt;
    }
    const char c = keyChar(key.key);
    // A blank never counts as a shortcut. The letter is raised to upper case because
    // markedLetter() returns upper case too.
    if (plainAllowed && c != '\0' && c != ' ') {
        return util::upperAscii(c);
    }
    return '\0';
}

} // namespace

// Handles one '\n'-separated paragraph at a time and cuts it until the rest fits. An empty text
// gives one empty line, and a '\n' at the end adds an empty line after it.
std::vector<std::string> wrapText(std::string_view text, int width)
{
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 1;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        while (para.size() > w) {
            // The search includes position w itself, so a word that ends exactly at the width
            // stays whole: "the quick fox" at width 9 finds the blank at 9 and gives "the quick"
            // and "fox".
            std::size_t cut = para.rfind(' ', w);
            // A blank at position 0 would produce an empty line, so it is treated like having no
            // blank and the line is cut at the full width.
            if (cut == std::string_view::npos || cut == 0) {
                lines.emplace_back(para.substr(0, w));
                para.remove_prefix(w);
            } else {
                lines.emplace_back(para.substr(0, cut));
                // The blank at the break is dropped, so it does not open the next line.
                para.remove_prefix(cut + 1);
            }
        }
        lines.emplace_back(para);
        if (nl == std::string_view::npos) {
            break;
        }
        start = nl + 1;
    }
    return lines;
}

// ---- Label ----

Label::Label(Rect bounds, std::string text, View* link) : View(bounds), text_(std::move(text)), link_(link) {}

void Label::draw(DrawContext& context)
{
    // A label without a link never lights up.
    const bool lit = link_ != nullptr && link_->isFocused();
    const Style normal = lit ? Style::LabelFocused : Style::Label;
    context.fill({0, 0, width(), height()}, U' ', Style::DialogBack);
    // One blank in front when the caption fits with it, so that it lines up with its control.
    const int x = markedWidth(text_) < width() ? 1 : 0;
    context.markedText(x, 0, text_, normal, lit ? Style::LabelFocused : Style::LabelShortcut);
}

bool Label::handleShortcut(const Event& key, bool)
{
    const char letter = markedLetter(text_);
    // The test for '\0' matters: shortcutLetter() returns the same value for other keys, which
    // would then match a caption that has no marked letter.
    if (letter == '\0' || link_ == nullptr || shortcutLetter(key, false) != letter) {
        return false;
    }
    link_->focus();
    return true;
}

bool Label::handleMouse(const Event&, Point)
{
    if (link_ == nullptr) {
        return false;
    }
    link_->focus();
    return true;
}

// ---- StaticText ----

StaticText::StaticText(Rect bounds, std::string text) : View(bounds), text_(std::move(text)) {}

void StaticText::draw(DrawContext& context)
{
    context.fill({0, 0, width(), height()}, U' ', Style::StaticText);
    // Wrapping is done anew on each draw, so a changed text or width needs no further step. Lines
    // below the last row are not shown.
    const auto lines = wrapText(text_, width());
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < height(); ++i) {
        context.text(0, static_cast<int>(i), lines[i], Style::StaticText);
    }
}

// ---- Button ----

Button::Button(Rect bounds, std::string title, CommandId command, bool isDefault)
    : View(bounds), title_(std::move(title)), command_(command), default_(isDefault)
{
}

// Keys, shortcuts and clicks all end up here, so the command is posted in one place.
void Button::press()
{
    postCommand(command_);
}

void Button::draw(DrawContext& context)
{
    // The last column is kept for the shadow, unless the button is only one cell wide.
    const int faceWidth = width() > 1 ? width() - 1 : width();
    // Focus takes precedence over the default look.
    const Style face = isFocused() ? Style::ButtonFocused : (default_ ? Style::ButtonDefault : Style::Button);
    context.fill({0, 0, width(), height()}, U' ', Style::DialogBack);
    context.fill({0, 0, faceWidth, 1}, U' ', face);
    const int textWidth = markedWidth(title_);
    // Centres the title on the face, not on the whole width: at width 12 the face is 11, and a
    // title of 2 starts at column 4. A title too long for the face starts at column 0.
    int x = (faceWidth - textWidth) / 2;
    if (x < 0) {
        x = 0;
    }
    context.markedText(x, 0, title_, face, Style::ButtonShortcut);
    if (width() > 1) {
        // Drawn after the title, so the shadow wins the last column if a long title reaches it.
        context.put(width() - 1, 0, glyph::lowerHalf, Style::ButtonShadow);
        // The lower shadow starts at column 1, one cell to the right of the face, which makes the
        // button look raised.
        for (int i = 1; i < width(); ++i) {
            context.put(i, 1, glyph::upperHalf, Style::ButtonShadow);
        }
    }
}

bool Button::handleKey(const Event& key)
{
    if (key.type == EventType::Key && (key.key == kbSpace || key.key == kbEnter)) {
        press();
        return true;
    }
    return false;
}

bool Button::handleShortcut(const Event& key, bool plainLetters)
{
    const char letter = markedLetter(title_);
    if (letter == '\0' || shortcutLetter(key, plainLetters) != letter) {
        return false;
    }
    press();
    return true;
}

bool Button::handleMouse(const Event&, Point)
{
    press();
    return true;
}

// ---- RadioButtons ----

namespace {
constexpr int markerWidth = 5;  // " (*) " before each item's text
}

RadioButtons::RadioButtons(Rect bounds, std::vector<std::string> items) : View(bounds), items_(std::move(items)) {}

// An index past the end leaves the old selection in place.
void RadioButtons::setValue(std::uint16_t value)
{
    if (value < items_.size()) {
        value_ = value;
    }
}

// The extra cell separates neighbouring columns. As the result is at least 6, itemAt() can divide
// by it even when there are no items.
int RadioButtons::columnWidth() const
{
    int longest = 0;
    for (const auto& item : items_) {
        longest = std::max(longest, markedWidth(item));
    }
    return longest + markerWidth + 1;
}

Point RadioButtons::itemOrigin(std::size_t index) const
{
    const int i = static_cast<int>(index);
    // Items run down a column first: with 2 rows and columns 10 wide, item 3 stands at (10, 1).
    return {(i / rows()) * columnWidth(), i % rows()};
}

void RadioButtons::draw(DrawContext& context)
{
    context.fill({0, 0, width(), height()}, U' ', Style::Cluster);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Point at = itemOrigin(i);
        const bool selected = i == value_;
        const Style normal = selected && isFocused() ? Style::ClusterFocused : Style::Cluster;
        context.text(at.x, at.y, " ( ) ", normal);
        if (selected) {
            // Column 2 is the gap between the parentheses of the marker just written, so the
            // bullet must follow it.
            context.put(at.x + 2, at.y, glyph::bullet, normal);
        }
        context.markedText(at.x + markerWidth, at.y, items_[i], normal, Style::ClusterShortcut);
    }
}

void RadioButtons::select(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < items_.size()) {
        value_ = static_cast<std::uint16_t>(index);
    }
}

// When several items share a letter, the first one wins. A '\0' from shortcutLetter() matches
// nothing, not even an item without a marked letter.
int RadioButtons::itemForLetter(char letter) const
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (letter != '\0' && markedLetter(items_[i]) == letter) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool RadioButtons::handleKey(const Event& key)
{
    if (key.type != EventType::Key || items_.empty()) {
        return false;
    }
    const int count = static_cast<int>(items_.size());
    const int cur = value_;
    const int r = rows();
    switch (key.key) {
    // Up and Down follow the item order, so they run on from one column into the next and wrap
    // round at the ends.
    case kbUp: select(cur > 0 ? cur - 1 : count - 1); return true;
    case kbDown: select(cur + 1 < count ? cur + 1 : 0); return true;
    case kbRight:
        // Same row of the next column; past the last column, the next row of the first.
        if (cur + r < count) {
            select(cur + r);
        } else {
            // With 5 items in 2 rows, Right from item 4 (row 0) goes to item 1, and from item 3
            // (row 1) back to item 0.
            const int next = cur % r + 1;
            select(next < r && next < count ? next : 0);
        }
        return true;
    case kbLeft:
        if (cur - r >= 0) {
            select(cur - r);
        } else if (cur == 0) {
            select(count - 1);
        } else {
            // Previous row of the last column that has that row.
            const int row = cur - 1;
            // The current item is in the first column here, so its index is also its row. With 5
            // items in 2 rows, Left from item 1 starts at 0 and steps through 2 to 4.
            int target = row;
            while (target + r < count) {
                target += r;
            }
            select(target);
        }
        return true;
    // The selection already follows the cursor keys, so Space changes nothing but still counts as
    // used.
    case kbSpace: return true;
    default: break;
    }
    const int item = itemForLetter(shortcutLetter(key, true));
    if (item >= 0) {
        select(item);
        return true;
    }
    return false;
}

bool RadioButtons::handleShortcut(const Event& key, bool)
{
    // Letters alone reach the cluster only while it has the focus (handleKey).
    const int item = itemForLetter(shortcutLetter(key, false));
    if (item < 0) {
        return false;
    }
    focus();
    select(item);
    return true;
}

int RadioButtons::itemAt(Point local) const
{
    if (local.x < 0 || local.y < 0 || local.y >= rows()) {
        return -1;
    }
    // The reverse of itemOrigin(): whole columns to the left times the rows, plus the row within
    // the column.
    const int index = (local.x / columnWidth()) * rows() + local.y;
    if (index >= static_cast<int>(items_.size())) {
        return -1;
    }
    const Point at = itemOrigin(static_cast<std::size_t>(index));
    // Only the marker and the item's own text react to a click. With columns 10 wide, an item of 2
    // characters covers cells 0 to 6 and a click on 7 to 9 misses.
    return local.x < at.x + markerWidth + markedWidth(items_[static_cast<std::size_t>(index)]) ? index : -1;
}

bool RadioButtons::handleMouse(const Event&, Point local)
{
    const int item = itemAt(local);
    if (item < 0) {
        return false;
    }
    select(item);
    return true;
}

// ---- InputLine ----

InputLine::InputLine(Rect bounds, std::size_t maxLength) : View(bounds), maxLength_(maxLength) {}

void InputLine::setText(std::string_view text)
{
    text_.assign(text.substr(0, std::min(text.size(), maxLength_)));
    selectAll();
}

// The cursor goes behind the last character, so a long text shows its end: with 8 visible cells
// and 10 characters, first_ becomes 3.
void InputLine::selectAll()
{
    selStart_ = 0;
    selEnd_ = text_.size();
    cursor_ = text_.size();
    first_ = 0;
    keepCursorVisible();
}

// Restores the rule first_ <= cursor_ < first_ + w. The cursor may stand one past the text and
// needs a cell there too. Call this after each change of cursor_ or text_, as cursor() subtracts
// first_ from cursor_ without a check.
void InputLine::keepCursorVisible()
{
    const auto w = static_cast<std::size_t>(visibleWidth());
    if (cursor_ < first_) {
        first_ = cursor_;
    }
    if (cursor_ >= first_ + w) {
        first_ = cursor_ - w + 1;
    }
}

// Does nothing to the text without a selection, so callers may use it unconditionally. Equal ends
// mean that nothing is selected.
void InputLine::deleteSelection()
{
    if (hasSelection()) {
        text_.erase(selStart_, selEnd_ - selStart_);
        cursor_ = selStart_;
        first_ = std::min(first_, cursor_);
    }
    selStart_ = selEnd_ = 0;
}

void InputLine::draw(DrawContext& context)
{
    const int w = visibleWidth();
    context.fill({0, 0, width(), height()}, U' ', Style::InputText);
    for (int i = 0; i < w; ++i) {
        const std::size_t pos = first_ + static_cast<std::size_t>(i);
        if (pos >= text_.size()) {
            break;
        }
        // setText() selects the text of an unfocused field as well, so the highlight also depends
        // on the focus.
        const bool selected = isFocused() && pos >= selStart_ && pos < selEnd_;
        const auto byte = static_cast<unsigned char>(text_[pos]);
        // Text starts in column 1, as column 0 is kept for the left arrow. A byte outside
        // printable ASCII shows as '?' while the stored text stays unchanged.
        context.put(1 + i, 0, byte >= 0x20 && byte < 0x7F ? char32_t{byte} : U'?',
                    selected ? Style::InputSelected : Style::InputText);
    }
    if (first_ > 0) {
        context.put(0, 0, glyph::arrowLeft, Style::InputArrow);
    }
    if (text_.size() > first_ + static_cast<std::size_t>(w)) {
        context.put(width() - 1, 0, glyph::arrowRight, Style::InputArrow);
    }
}

bool InputLine::handleKey(const Event& key)
{
    // Once an event has come through here, the next click places the cursor as usual.
    justFocused_ = false;
    if (key.type != EventType::Key) {
        return false;
    }
    if (const char c = keyChar(key.key); c != '\0') {
        // Comes before the length check, so typing over a fully selected text works even when the
        // line is full.
        deleteSelection();
        // A full line gives up a blank at one of its ends (the blanks a line
        // opens with) for what is typed, so no typed character is lost while
        // such blanks stand: the last one behind the cursor, else the first
        // one before it.
        if (text_.size() >= maxLength_ && !text_.empty()) {
            // The blank must lie at or behind the cursor, or the cursor would end up past the
            // text. With a maximum of 5, typing X at position 3 of "abc  " gives "abcX ".
            if (text_.back() == ' ' && text_.size() - 1 >= cursor_) {
                text_.pop_back();
            } else if (text_.front() == ' ' && cursor_ > 0) {
                text_.erase(0, 1);
                --cursor_;
                // Moves the view along with the text, so the same characters stay on screen.
                first_ = first_ > 0 ? first_ - 1 : 0;
            }
        }
        // A full line without such a blank drops the character, yet the key still counts as used.
        if (text_.size() < maxLength_) {
            text_.insert(cursor_, 1, c);
            ++cursor_;
        }
        keepCursorVisible();
        return true;
    }
    switch (key.key) {
    case kbLeft:
        if (cursor_ > 0) {
            --cursor_;
        }
        break;
    case kbRight:
        if (cursor_ < text_.size()) {
            ++cursor_;
        }
        break;
    case kbHome: cursor_ = 0; break;
    case kbEnd: cursor_ = text_.size(); break;
    case kbBack:
        if (hasSelection()) {
            deleteSelection();
        } else if (cursor_ > 0) {
            text_.erase(--cursor_, 1);
        }
        break;
    case kbDel:
        if (hasSelection()) {
            deleteSelection();
        } else if (cursor_ < text_.size()) {
            text_.erase(cursor_, 1);
        }
        break;
    // Returns before the reset below, so a key that is not handled keeps the selection.
    default: return false;
    }
    selStart_ = selEnd_ = 0;
    keepCursorVisible();
    return true;
}

bool InputLine::handleMouse(const Event& click, Point local)
{
    if (click.doubleClick) {
        // Works whether or not the field has just gained the focus.
        selectAll();
    } else if (!justFocused_) {
        if (local.x == 0 && first_ > 0) {
            --first_;
            // A click on the left arrow scrolls by one and puts the cursor on the character that
            // appears.
            cursor_ = first_;
        } else {
            // A click on the right arrow lands one past the visible part, and keepCursorVisible()
            // then scrolls by one: at width 10 with first_ at 0, column 9 gives position 8 and
            // first_ becomes 1.
            const std::size_t pos = first_ + static_cast<std::size_t>(local.x > 0 ? local.x - 1 : 0);
            cursor_ = std::min(pos, text_.size());
        }
        selStart_ = selEnd_ = 0;
        keepCursorVisible();
    }
    justFocused_ = false;
    return true;
}

void InputLine::focusChanged(bool focused)
{
    if (focused) {
        selectAll();
        // Makes handleMouse() leave the selection alone for a single click that comes next;
        // otherwise that click would clear it at once.
        justFocused_ = true;
    } else {
        selStart_ = selEnd_ = 0;
    }
}

std::optional<Point> InputLine::cursor() const
{
    return Point{1 + static_cast<int>(cursor_ - first_), 0};
}

} // namespace tui
