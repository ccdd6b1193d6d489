#pragma once

#include "acquisition/limits.h"
#include "charts/draw_primitives.h"
#include "charts/trend_chart.h"

// The limits across the trend chart: a dashed red line at each end of the band that lies
// within the scale (an end beyond it would stick to the edge and read as a value there). The
// band is in the numbers the chart plots (BandAsShown); the diode and logic scales have none.
DrawList LimitBandLines(const chart::Scale& scale, const LimitBand& bandAsShown);

inline constexpr Rgb kLimitRed{220, 0, 0};
