#pragma once

#include "acquisition/panel_change.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Drawings as data, in the old platform's drawing semantics, for a Surface to replay in order.

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGraphGreen{0, 255, 0};
constexpr Rgb kCellBlue{0, 0, 255};

// Rectangle(l, t, r, b): filled with the brush and outlined with a one-pixel pen, covering
// l..r-1 by t..b-1.
struct RectanglePrimitive {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    Rgb brush;
    Rgb pen = kBlack;
    bool operator==(const RectanglePrimitive&) const = default;
};

// MoveTo(x0, y0), LineTo(x1, y1) with a one-pixel pen: the end point is left out.
struct LinePrimitive {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    Rgb pen = kBlack;
    bool operator==(const LinePrimitive&) const = default;
};

struct PixelPrimitive {
    int x = 0;
    int y = 0;
    Rgb colour;
    bool operator==(const PixelPrimitive&) const = default;
};

// TextOut at the text's top-left corner. No font means the surface's default font.
struct TextPrimitive {
    int x = 0;
    int y = 0;
    std::string text; // 8-bit
    Rgb colour = kBlack;
    bool bOpaque = false; // background mode; the background colour fills the text cell
    Rgb background{255, 255, 255};
    std::optional<KeloFont> font;
    bool operator==(const TextPrimitive&) const = default;
};

using DrawPrimitive =
    std::variant<RectanglePrimitive, LinePrimitive, PixelPrimitive, TextPrimitive>;
using DrawList = std::vector<DrawPrimitive>;
