#pragma once

#include "acquisition/reading_log.h"
#include "charts/draw_primitives.h"
#include "resources/ids.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Geometry of the trend chart in the 453 x 172 graph area: the vertical axis at x 45 from
// y 5 to 135, the horizontal axis at y 135 to x 445, a tick every 100 samples, 0.8 pixel per
// sample, 129 steps from the scale's min (y 135) to its max (y 6).
namespace chart {
constexpr int kAxisX = 45;
constexpr int kAxisTop = 5;
constexpr int kAxisY = 135;
constexpr int kAxisRight = 445;
constexpr int kSteps = 129;
constexpr int kMaxSamples = 500;

enum class ScaleKind { Unipolar, Bipolar, Diode, Amp20Unipolar, Amp20Bipolar, Logic };
enum class Plot { None, Line, Bars };

// The fixed scale a log is drawn on, chosen from one of its lines.
struct Scale {
    ScaleKind kind = ScaleKind::Bipolar;
    float fMax = 0.0f;
    float fMin = 0.0f;
    int nBaseline = 71;
    std::array<char, 4> unit{' ', ' ', ' ', ' '}; // the axis title's unit characters
    std::vector<TextPrimitive> labels;            // the vertical axis labels

    bool operator==(const Scale&) const = default;
};

// Character pos of a text; a blank beyond the end of a short (damaged) line.
char CharAt(std::string_view line, std::size_t pos);
// The number that six characters from first give after leading blanks; 0 when they do not
// begin with a number. A magnitude beyond a float's range becomes an infinity.
float SampleValue(std::string_view line, std::size_t first);

// The line that chooses the scale and the axis title: the second, or the first when the log
// holds one line only.
std::size_t ScaleLineIndex(std::size_t lineCount);
// The scale of the function label and the decimal point of the value text of that line.
Scale SelectScale(std::string_view scaleLine);

// The log lines a chart spreads across its width: START to END - 1, as the sample range dialog
// chose them. The default, 0 and 500, puts 500 samples 0.8 pixel apart.
struct SampleRange {
    int nStart = 0;
    int nEnd = kMaxSamples;
    bool operator==(const SampleRange&) const = default;
    bool IsDefault() const { return nStart == 0 && nEnd == kMaxSamples; }
    // START at or past END: no line is charted.
    bool IsEmpty() const { return nEnd <= nStart; }
    // The range of the view's members, each end kept within 0..500.
    static SampleRange Of(int start, int end);
};

// Where line i stands on an axis of length units that the range spans from START to END:
// floor((i - START) x length / (END - START)); 0 for an empty range.
int RangeOffset(int i, const SampleRange& range, int length);

// The sample axis under a chart: a tick at each line with its label, and the caption. The
// default range counts hundreds ("0" to "5", "100 Samples / Div"); any other gives the line
// numbers themselves, on a tick step of 1, 2 or 5 times a power of ten (or 25) that leaves at
// most six divisions. An empty range has the default axis.
struct SampleAxis {
    struct Tick {
        int nLine = 0;
        std::string label;
        bool operator==(const Tick&) const = default;
    };
    std::vector<Tick> ticks;
    std::string caption;
};
SampleAxis SampleAxisOf(const SampleRange& range);

// A value outside the scale from bottom to top becomes its new end. An infinity does not: it
// would squeeze every other sample onto one line; it sticks to the top or bottom instead.
void Widen(float& top, float& bottom, float v);

// The samples charted of a log of lineCount lines: no more than rangeEnd, and at most 500.
int SampleCount(std::size_t lineCount, int rangeEnd);
// x of sample i: 45 + floor(4i / 5).
int SampleX(int i);
// x of line i when the range spans the axis: 45 + RangeOffset(i, range, 400).
int SampleX(int i, const SampleRange& range);
// y of v on the scale, stuck to y 6 above max and to y 135 below min.
int ValueY(float fMax, float fMin, float v);
// Whole steps of an offset counted in steps, kept within 0..maxSteps. NaN (a scale without
// height) and values beyond an int land on an edge, never in an undefined conversion.
int StepsWithin(double offset, int maxSteps);
// y of the logic level of v: 30 (Hi, v >= 2.0), 60 (Mid, above 0.8) or 103 (Lo).
int LogicLevelY(float v);
} // namespace chart

// One drawing of the trend chart, with what it leaves behind in the view.
struct TrendChart {
    DrawList primitives;
    std::array<char, 10> szAxisTitle{}; // three label letters, "[", four unit characters, "]"
    chart::Scale scale;                 // after the diode and logic kinds widened it
    int nSamples = 0;
};

// The chart of the lines of a non-empty log within the range, START to END - 1 and at most the
// first 500, spread across the axis: the background, axes, labels, axis title, then the plot.
// Writes the sample value of every charted line i into values[i] (for the diode function its
// voltage). An empty log draws nothing.
TrendChart LayoutTrendChart(const CReadingLog& log, chart::Plot plot,
                            const chart::SampleRange& range,
                            std::span<float, chart::kMaxSamples> values);

// The chart with no log to show: the background, the axes and the sample axis of the range.
DrawList EmptyTrendChart(const chart::SampleRange& range);
