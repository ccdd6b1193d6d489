/*
 * Builds the black text primitives of a trend chart and the strings written in them.
 */
#include "charts/chart_labels.h"

#include "charts/trend_chart.h"

namespace chart {

TextPrimitive ChartText(int x, int y, std::string text, bool opaque, std::optional<KeloFont> font) {
    TextPrimitive t;
    t.x = x;
    t.y = y;
    t.text = std::move(text);
    t.colour = kBlack;
    t.bOpaque = opaque;
    t.font = font;
    return t;
}

std::string FullScaleLabel(float full) {
    // Exact comparison holds because the callers pass these same whole numbers, which a float
    // stores exactly.
    if (full == 4.0f)
        return "4.000";
    if (full == 40.0f)
        return "40.00";
    if (full == 400.0f)
        return "400.0";
    if (full == 20.0f)
        return "20.00";
    return "4000";
}

std::string AxisTitle(std::string_view label, const std::array<char, 4>& unit) {
    std::string title;
    // CharAt gives blanks past a short label's end, so the title keeps its length.
    for (std::size_t i = 0; i < 3; ++i)
        title += CharAt(label, i);
    title += '[';
    title.append(unit.begin(), unit.end());
    title += ']';
    return title;
}

} // namespace chart
