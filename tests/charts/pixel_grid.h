#pragma once

#include "charts/draw_primitives.h"
#include "resources/ids.h"

#include <vector>

// Replays drawing primitives into a 453 x 172 pixel grid with the old platform's semantics, so
// that tests can look at what a Surface would show. Texts are not rasterised; they are kept in
// the order drawn.
class PixelGrid {
public:
    // Untouched pixels keep a colour no drawing here uses.
    static constexpr Rgb kUntouched{255, 0, 255};

    PixelGrid();
    void Replay(const DrawList& list);
    Rgb At(int x, int y) const;
    const std::vector<TextPrimitive>& Texts() const { return m_texts; }
    bool operator==(const PixelGrid& other) const { return m_pixels == other.m_pixels; }

private:
    void Set(int x, int y, Rgb colour);
    void Draw(const RectanglePrimitive& p);
    void Draw(const LinePrimitive& p);
    void Draw(const PixelPrimitive& p) { Set(p.x, p.y, p.colour); }
    void Draw(const TextPrimitive& p) { m_texts.push_back(p); }

    std::vector<Rgb> m_pixels;
    std::vector<TextPrimitive> m_texts;
};
