#pragma once

namespace tui {

// A cell position: x is the column, y the row, both 0-based.
struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A rectangle of cells from (x1, y1) up to, not including, (x2, y2).
// An empty or inverted rectangle contains no cell.
struct Rect {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;

    int width() const { return x2 - x1; }
    int height() const { return y2 - y1; }
    bool empty() const { return x2 <= x1 || y2 <= y1; }
    bool contains(Point p) const { return p.x >= x1 && p.x < x2 && p.y >= y1 && p.y < y2; }

    // The same rectangle moved by (dx, dy).
    Rect moved(int dx, int dy) const { return {x1 + dx, y1 + dy, x2 + dx, y2 + dy}; }

    // The cells both rectangles hold (possibly empty).
    Rect intersect(const Rect& o) const
    {
        return {x1 > o.x1 ? x1 : o.x1, y1 > o.y1 ? y1 : o.y1, x2 < o.x2 ? x2 : o.x2, y2 < o.y2 ? y2 : o.y2};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace tui
