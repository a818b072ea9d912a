// Rectangles of screen pixels, as the drawn screen uses them: Left and Top
// belong to the rectangle, Right and Bottom do not (a panel from 0 to 1024
// is 1024 pixels wide, and two panels that share an edge never share a
// pixel).
#pragma once

#include <cstdlib>

namespace velkor {

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    // The pixel (x, y) lies in the rectangle.
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }

    bool operator==(const TRect&) const = default;
};

// The rectangle moved by (dx, dy).
inline TRect MoveRect(const TRect& r, int dx, int dy)
{
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// Width and height as the size of the span, whatever the order of the edges.
inline int RectWidth(const TRect& r)
{
    return std::abs(r.Right - r.Left);
}

inline int RectHeight(const TRect& r)
{
    return std::abs(r.Bottom - r.Top);
}

} // namespace velkor
