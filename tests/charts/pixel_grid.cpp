/*
 * Rasterises a draw list into one flat, row-major array of colours. Replay visits the primitives
 * in list order and passes each to the Draw overload for its type, so a later shape overwrites an
 * earlier one. Pixel writes go through Set, which drops points outside the grid, and At answers
 * kUntouched for them.
 */
#include "tests/charts/pixel_grid.h"

#include <cstdlib>
#include <utility>

PixelGrid::PixelGrid()
    : m_pixels(static_cast<std::size_t>(kGraphWidth * kGraphHeight), kUntouched) {}

Rgb PixelGrid::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= kGraphWidth || y >= kGraphHeight)
        return kUntouched;
    return m_pixels[static_cast<std::size_t>(y) * kGraphWidth + static_cast<std::size_t>(x)];
}

void PixelGrid::Set(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= kGraphWidth || y >= kGraphHeight)
        return;
    m_pixels[static_cast<std::size_t>(y) * kGraphWidth + static_cast<std::size_t>(x)] = colour;
}

void PixelGrid::Replay(const DrawList& list) {
    for (const DrawPrimitive& p : list)
        std::visit([this](const auto& q) { Draw(q); }, p);
}

// Interior l+1..r-2 by t+1..b-2 in the brush, the border of l..r-1 by t..b-1 in the pen.
void PixelGrid::Draw(const RectanglePrimitive& p) {
    int l = p.left, r = p.right, t = p.top, b = p.bottom;
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    // With zero width, r - 1 lies left of l, and the border loops would paint stray pixels.
    if (r - l < 1 || b - t < 1)
        return;
    for (int y = t + 1; y < b - 1; ++y)
        for (int x = l + 1; x < r - 1; ++x)
            Set(x, y, p.brush);
    for (int x = l; x < r; ++x) {
        Set(x, t, p.pen);
        Set(x, b - 1, p.pen);
    }
    for (int y = t; y < b; ++y) {
        Set(l, y, p.pen);
        Set(r - 1, y, p.pen);
    }
}

// Bresenham from the start point up to, but not including, the end point.
void PixelGrid::Draw(const LinePrimitive& p) {
    int x = p.x0, y = p.y0;
    const int dx = std::abs(p.x1 - p.x0), dy = -std::abs(p.y1 - p.y0);
    const int sx = p.x0 < p.x1 ? 1 : -1, sy = p.y0 < p.y1 ? 1 : -1;
    int err = dx + dy;
    while (x != p.x1 || y != p.y1) {
        Set(x, y, p.pen);
        // Both tests use this one e2, so a step can be diagonal: 0,0 to 3,1 sets (0,0), (1,0) and
        // (2,1).
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}
