/*
 * Turns drawing calls made in a view's own coordinates into cells of a screen grid, converting
 * between UTF-8 text and single characters on the way. DrawContext adds its origin to a position,
 * tests the result against its clip rectangle and only then writes to the Canvas, which checks its
 * own bounds again. Text passes through decodeUtf8 first, and each character that comes out takes
 * one cell. A child context narrows its parent's clip and writes to the same Canvas, so nested
 * views hold no cells of their own.
 */
#include "tui/Canvas.h"

#include "tui/Keys.h"
#include "util/AsciiCase.h"

namespace tui {

namespace glyph {
char asciiFallback(char32_t c)
{
    if (c < 0x80) {
        return static_cast<char>(c);
    }
    switch (c) {
    case horizontal:
    case doubleHorizontal: return '-';
    case vertical:
    case doubleVertical: return '|';
    case topLeft:
    case topRight:
    case bottomLeft:
    case bottomRight:
    case teeLeft:
    case teeRight:
    case doubleTopLeft:
    case doubleTopRight:
    case doubleBottomLeft:
    case doubleBottomRight: return '+';
    case lightShade: return ' ';
    case mediumShade:
    case fullBlock: return '#';
    case lowerHalf:
    case upperHalf: return ' ';
    case arrowLeft: return '<';
    case arrowRight: return '>';
    case arrowUp: return '^';
    case arrowDown: return 'v';
    case bullet: return '*';
    case closeMark: return 'x';
    default: return '?';
    }
}
} // namespace glyph

// Resets the whole grid to blank cells, so the picture has to be drawn again afterwards. A
// negative size counts as 0, which leaves no position that at() or set() would accept.
void Canvas::resize(int width, int height)
{
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    cells_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Cell{});
}

Cell Canvas::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return Cell{};
    }
    // Cells lie row after row: in a grid 80 wide, (3, 2) is at index 2 * 80 + 3 = 163.
    return cells_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Canvas::set(int x, int y, Cell cell)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    cells_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = cell;
}

std::string Canvas::rowText(int y) const
{
    std::string out;
    if (y < 0 || y >= height_) {
        return out;
    }
    for (int x = 0; x < width_; ++x) {
        out += encodeUtf8(at(x, y).ch);
    }
    return out;
}

std::u32string decodeUtf8(std::string_view text)
{
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1Fu;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0Fu;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07u;
        } else {
            out += U'?';
            ++i;
            continue;
        }
        // The whole sequence must lie within the text before its following bytes are read.
        bool ok = i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
            } else {
                // A following byte adds six bits: E2 94 80 starts as 0x2, becomes 0x94 and ends as
                // 0x2500.
                cp = (cp << 6) | (c & 0x3Fu);
            }
        }
        if (!ok || cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
            out += U'?';
            ++i;
            continue;
        }
        out += cp;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string encodeUtf8(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Counts decoded characters, so the result equals what markedText() returns for the same text.
int markedWidth(std::string_view text)
{
    int n = 0;
    for (char32_t c : decodeUtf8(text)) {
        if (c != U'~') {
            ++n;
        }
    }
    return n;
}

char markedLetter(std::string_view text)
{
    const auto open = text.find('~');
    // "~~" and a tilde at the very end give no letter; markers after the first tilde are not
    // searched.
    if (open == std::string_view::npos || open + 1 >= text.size() || text[open + 1] == '~') {
        return '\0';
    }
    return util::upperAscii(text[open + 1]);
}

void DrawContext::put(int x, int y, char32_t ch, Style style)
{
    const Point p{origin_.x + x, origin_.y + y};
    if (clip_.contains(p)) {
        canvas_.set(p.x, p.y, Cell{ch, style});
    }
}

// Clipped characters still count, so the result is the length of the text and not of the part that
// shows.
int DrawContext::text(int x, int y, std::string_view utf8, Style style)
{
    int n = 0;
    for (char32_t c : decodeUtf8(utf8)) {
        put(x + n, y, c, style);
        ++n;
    }
    return n;
}

// A tilde only switches the style, so one without a partner leaves the rest of the text in `hot`.
int DrawContext::markedText(int x, int y, std::string_view text, Style normal, Style hot)
{
    int n = 0;
    bool inHot = false;
    for (char32_t c : decodeUtf8(text)) {
        if (c == U'~') {
            inHot = !inHot;
            continue;
        }
        put(x + n, y, c, inHot ? hot : normal);
        ++n;
    }
    return n;
}

void DrawContext::fill(Rect local, char32_t ch, Style style)
{
    for (int y = local.y1; y < local.y2; ++y) {
        for (int x = local.x1; x < local.x2; ++x) {
            put(x, y, ch, style);
        }
    }
}

// Tests the clip itself because it has to read the cell back before writing it, which put() does
// not do.
void DrawContext::shade(Rect local)
{
    for (int y = local.y1; y < local.y2; ++y) {
        for (int x = local.x1; x < local.x2; ++x) {
            const Point p{origin_.x + x, origin_.y + y};
            if (clip_.contains(p)) {
                Cell c = canvas_.at(p.x, p.y);
                c.style = Style::Shadow;
                canvas_.set(p.x, p.y, c);
            }
        }
    }
}

void DrawContext::frame(Rect r, bool doubleLine, Style style)
{
    if (r.width() < 2 || r.height() < 2) {
        return;
    }
    const char32_t h = doubleLine ? glyph::doubleHorizontal : glyph::horizontal;
    const char32_t v = doubleLine ? glyph::doubleVertical : glyph::vertical;
    // x2 and y2 lie just outside the rectangle, hence the - 1. The sides leave out the corners, so
    // a 2 by 2 frame consists of its corners alone.
    for (int x = r.x1 + 1; x < r.x2 - 1; ++x) {
        put(x, r.y1, h, style);
        put(x, r.y2 - 1, h, style);
    }
    for (int y = r.y1 + 1; y < r.y2 - 1; ++y) {
        put(r.x1, y, v, style);
        put(r.x2 - 1, y, v, style);
    }
    put(r.x1, r.y1, doubleLine ? glyph::doubleTopLeft : glyph::topLeft, style);
    put(r.x2 - 1, r.y1, doubleLine ? glyph::doubleTopRight : glyph::topRight, style);
    put(r.x1, r.y2 - 1, doubleLine ? glyph::doubleBottomLeft : glyph::bottomLeft, style);
    put(r.x2 - 1, r.y2 - 1, doubleLine ? glyph::doubleBottomRight : glyph::bottomRight, style);
}

// The origin is the child's own corner even where the clip cuts it off, so its coordinates do not
// shift. With this origin at (10, 5), a child at (2, 1) starts at (12, 6).
DrawContext DrawContext::child(Rect local) const
{
    const Rect screen = local.moved(origin_.x, origin_.y);
    return DrawContext(canvas_, {screen.x1, screen.y1}, clip_.intersect(screen));
}

} // namespace tui
