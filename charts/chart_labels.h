#pragma once

#include "charts/draw_primitives.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The words of a trend chart, on the screen and on paper: its texts, the numbers at the ends
// of its scale and the title of its vertical axis.
namespace chart {

// A black text with its top-left corner at x, y; an opaque one fills its cell with white.
TextPrimitive ChartText(int x, int y, std::string text, bool opaque = false,
                        std::optional<KeloFont> font = {});

// The number at the top of a scale that ends at full: "4.000", "40.00", "400.0", "20.00" or
// "4000"; the bottom of a bipolar scale is the same with a minus sign.
std::string FullScaleLabel(float full);

// Nine characters: the first three of the function label, then the four of the unit in
// brackets, "DCV[ Vdc]".
std::string AxisTitle(std::string_view label, const std::array<char, 4>& unit);

} // namespace chart
