#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/Geometry.h"

namespace tui {

// What a cell shows, by role; each backend turns a role into colours or attributes.
enum class Style : std::uint8_t {
    Desktop,
    MenuText,
    MenuShortcut,
    MenuSelected,
    MenuSelectedShortcut,
    StatusText,
    StatusShortcut,
    DialogBack,
    DialogFrame,
    DialogTitle,
    StaticText,
    Label,
    LabelShortcut,
    LabelFocused,
    Button,
    ButtonShortcut,
    ButtonDefault,
    ButtonFocused,
    ButtonShadow,
    Shadow,
    InputText,
    InputSelected,
    InputArrow,
    Cluster,
    ClusterShortcut,
    ClusterFocused,
    ListNormal,
    ListFocused,
    ListSelected,
    ScrollBar,
    InfoPane,
    count
};

// Box-drawing and marker characters. The ncurses backend shows them as UTF-8
// when the locale allows and as ASCII otherwise; the headless screen keeps them.
namespace glyph {
inline constexpr char32_t horizontal = U'\u2500';
inline constexpr char32_t vertical = U'\u2502';
inline constexpr char32_t topLeft = U'\u250C';
inline constexpr char32_t topRight = U'\u2510';
inline constexpr char32_t bottomLeft = U'\u2514';
inline constexpr char32_t bottomRight = U'\u2518';
inline constexpr char32_t teeLeft = U'\u251C';
inline constexpr char32_t teeRight = U'\u2524';
inline constexpr char32_t doubleHorizontal = U'\u2550';
inline constexpr char32_t doubleVertical = U'\u2551';
inline constexpr char32_t doubleTopLeft = U'\u2554';
inline constexpr char32_t doubleTopRight = U'\u2557';
inline constexpr char32_t doubleBottomLeft = U'\u255A';
inline constexpr char32_t doubleBottomRight = U'\u255D';
inline constexpr char32_t lightShade = U'\u2591';
inline constexpr char32_t mediumShade = U'\u2592';
inline constexpr char32_t fullBlock = U'\u2588';
inline constexpr char32_t lowerHalf = U'\u2584';
inline constexpr char32_t upperHalf = U'\u2580';
inline constexpr char32_t arrowLeft = U'\u25C4';
inline constexpr char32_t arrowRight = U'\u25BA';
inline constexpr char32_t arrowUp = U'\u25B2';
inline constexpr char32_t arrowDown = U'\u25BC';
inline constexpr char32_t bullet = U'\u2022';
inline constexpr char32_t closeMark = U'\u25A0';

// A plain ASCII stand-in for any character (itself when it is ASCII already).
char asciiFallback(char32_t c);
} // namespace glyph

struct Cell {
    char32_t ch = U' ';
    Style style = Style::Desktop;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The whole screen as a grid of cells. Reads and writes outside it are ignored.
class Canvas {
public:
    Canvas(int width = 80, int height = 25) { resize(width, height); }

    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    // The cell at (x, y); a blank desktop cell outside the grid.
    Cell at(int x, int y) const;
    void set(int x, int y, Cell cell);

    // Row y as UTF-8 text (empty outside the grid).
    std::string rowText(int y) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Cell> cells_;
};

// Splits UTF-8 text into characters; a malformed byte becomes '?'.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(char32_t c);

// The visible width of a text with ~x~ markers (the tildes take no cell).
int markedWidth(std::string_view text);

// The highlighted letter of a ~x~ text in upper case, or 0 when there is none.
char markedLetter(std::string_view text);

// Drawing into one view: coordinates are the view's own (0, 0 is its top-left
// cell) and everything outside the clip rectangle is dropped, so a view never
// paints beyond its owner or the screen.
class DrawContext {
public:
    DrawContext(Canvas& canvas, Point origin, Rect clip) : canvas_(canvas), origin_(origin), clip_(clip) {}

    void put(int x, int y, char32_t ch, Style style);
    // Writes UTF-8 text from (x, y) on one row; returns the number of cells used.
    int text(int x, int y, std::string_view utf8, Style style);
    // Writes a ~x~ text: the letters between tildes in `hot`, the rest in `normal`.
    int markedText(int x, int y, std::string_view text, Style normal, Style hot);
    void fill(Rect local, char32_t ch, Style style);
    // Re-styles the cells of `local` as a shadow, keeping their characters.
    void shade(Rect local);
    // A single or double frame along the edges of `local`.
    void frame(Rect local, bool doubleLine, Style style);

    // A context for a child whose bounds are `local` in this context's coordinates.
    DrawContext child(Rect local) const;

private:
    Canvas& canvas_;
    Point origin_;
    Rect clip_;
};

} // namespace tui
