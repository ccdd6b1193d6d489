#pragma once

#include "acquisition/reading_log.h"
#include "charts/draw_primitives.h"
#include "printing/print_pages.h"

#include <span>

// The chart on page 1 of a chart job: plot area x 1800 to 11300 (19 twips per sample), y -13000
// (the scale's bottom) to -5000 (its top).
namespace print {
constexpr int kPlotLeft = 1800;
constexpr int kPlotRight = 11300;
constexpr int kPlotTop = -5000;
constexpr int kPlotBottom = -13000;
constexpr int kPlotHeight = 8000;
constexpr int kPlotWidth = kPlotRight - kPlotLeft;
// Half the width of a digit of the page's 10-point Courier New.
constexpr int kHalfDigit = 60;

// y of v on a scale from bottom to top, stuck to the plot's edges outside it.
int PlotY(float top, float bottom, float v);

// Axes, scale labels, "Function & Unit" line, sample axis and the plot of the pass's lines,
// the pass's range spread across the plot's width.
// The diode and logic functions rewrite values of those lines as the plot uses them.
DrawList ChartPage(const CReadingLog& log, const LogPass& pass, bool bars,
                   std::span<float, kMaxLines> values);
} // namespace print
