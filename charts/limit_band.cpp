/*
 * Turns the ends of a limit band into dashed lines, at the heights where the trend chart plots the
 * same values.
 */
#include "charts/limit_band.h"

#include <algorithm>

namespace {

constexpr int kDash = 6;
constexpr int kGap = 4;

void DashedLine(DrawList& out, int y) {
    // A dash starts every 10 pixels, and the last is cut at the axis end.
    for (int x = chart::kAxisX + 1; x < chart::kAxisRight; x += kDash + kGap)
        out.push_back(LinePrimitive{x, y, std::min(x + kDash, chart::kAxisRight), y, kLimitRed});
}

} // namespace

DrawList LimitBandLines(const chart::Scale& scale, const LimitBand& band) {
    DrawList out;
    if (scale.kind == chart::ScaleKind::Diode || scale.kind == chart::ScaleKind::Logic)
        return out;
    for (const std::optional<double>& end : {band.low, band.high}) {
        // An end exactly on fMin or fMax is still drawn.
        if (!end || *end < scale.fMin || *end > scale.fMax)
            continue;
        DashedLine(out, chart::ValueY(scale.fMax, scale.fMin, static_cast<float>(*end)));
    }
    return out;
}
