#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/View.h"

namespace tui {

// Breaks a text into screen lines: at every '\n', and before a word that would
// pass `width` (a word longer than the width is cut). Blanks inside a line are
// kept as they are. A width below 1 counts as 1.
std::vector<std::string> wrapText(std::string_view text, int width);

// A caption for a control. Alt plus its highlighted letter, or a click on it,
// focuses the linked control; the caption lights up while that control has the focus.
class Label : public View {
public:
    Label(Rect bounds, std::string text, View* link);

    const std::string& text() const { return text_; }
    View* link() const { return link_; }

    void draw(DrawContext& context) override;
    bool handleShortcut(const Event& key, bool plainLetters) override;
    bool handleMouse(const Event& click, Point local) override;

private:
    std::string text_;
    View* link_;
};

// Text that never takes the focus, wrapped to its width (see wrapText).
class StaticText : public View {
public:
    StaticText(Rect bounds, std::string text);

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    void draw(DrawContext& context) override;

private:
    std::string text_;
};

// A push button: a title with a ~x~ shortcut, a command it sends to its dialog
// when pressed, and a default flag (Enter anywhere in the dialog presses the
// default button). Pressed by a click, Space or Enter while focused, Alt plus
// its letter, or the letter alone while the focus is not on a text field.
class Button : public View {
public:
    Button(Rect bounds, std::string title, CommandId command, bool isDefault = false);

    const std::string& title() const { return title_; }
    CommandId command() const { return command_; }
    bool isDefault() const { return default_; }
    // Sends the command to the dialog (which normally ends its modal run).
    void press();

    void draw(DrawContext& context) override;
    bool handleKey(const Event& key) override;
    bool handleShortcut(const Event& key, bool plainLetters) override;
    bool handleMouse(const Event& click, Point local) override;
    bool focusable() const override { return true; }

private:
    std::string title_;
    CommandId command_;
    bool default_;
};

// A cluster of radio buttons whose data is the 16-bit index of the selected
// item (0-based). Items fill the rows of the bounds top to bottom and then flow
// into further columns; a column is as wide as the longest item plus its marker.
// Up/Down (and Left/Right across columns) move the selection; an item's
// highlighted letter selects it (alone while focused, with Alt from anywhere).
class RadioButtons : public View {
public:
    RadioButtons(Rect bounds, std::vector<std::string> items);

    // The selected index. setValue() ignores an index that names no item.
    std::uint16_t value() const { return value_; }
    void setValue(std::uint16_t value);
    const std::vector<std::string>& items() const { return items_; }

    // Where item `index` stands: its column's left cell and its row (view coordinates).
    Point itemOrigin(std::size_t index) const;
    int columnWidth() const;

    void draw(DrawContext& context) override;
    bool handleKey(const Event& key) override;
    bool handleShortcut(const Event& key, bool plainLetters) override;
    bool handleMouse(const Event& click, Point local) override;
    bool focusable() const override { return true; }

private:
    int rows() const { return height() > 0 ? height() : 1; }
    int itemAt(Point local) const;
    int itemForLetter(char upper) const;
    void select(int index);

    std::vector<std::string> items_;
    std::uint16_t value_ = 0;
};

// A one-line text field holding at most `maxLength` characters (printable
// ASCII). Whenever it gains the focus its whole text is selected, so the first
// character typed replaces it. Left, Right, Home, End, Backspace and Delete
// edit it; the text scrolls sideways when longer than the field, with arrows at
// the ends showing that there is more.
class InputLine : public View {
public:
    InputLine(Rect bounds, std::size_t maxLength);

    // Loads a text, cut to the maximum length, and selects all of it.
    void setText(std::string_view text);
    const std::string& text() const { return text_; }
    std::size_t maxLength() const { return maxLength_; }

    // The editing state, for tests and subclasses: 0-based character positions.
    std::size_t cursorPosition() const { return cursor_; }
    std::size_t firstVisible() const { return first_; }
    bool hasSelection() const { return selEnd_ > selStart_; }
    void selectAll();

    void draw(DrawContext& context) override;
    bool handleKey(const Event& key) override;
    bool handleMouse(const Event& click, Point local) override;
    bool focusable() const override { return true; }
    bool takesText() const override { return true; }
    void focusChanged(bool focused) override;
    std::optional<Point> cursor() const override;

private:
    int visibleWidth() const { return width() > 2 ? width() - 2 : 1; }
    void deleteSelection();
    void keepCursorVisible();

    std::size_t maxLength_;
    std::string text_;
    std::size_t cursor_ = 0;
    std::size_t first_ = 0;
    std::size_t selStart_ = 0;
    std::size_t selEnd_ = 0;
    bool justFocused_ = false;
};

} // namespace tui
