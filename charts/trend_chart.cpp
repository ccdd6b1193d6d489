/*
 * Lays out the trend chart of a reading log as a list of drawing primitives. LayoutTrendChart
 * takes the scale from one line of the log, reads the charted values into the caller's array, then
 * appends frame, scale labels, title and plot, so that later items lie over earlier ones.
 * SelectScale finds the kind of scale from the function label and, for the plain kinds, the full
 * scale from the decimal point. SampleX and ValueY map line numbers and values to pixels. The
 * value array is indexed by line number in the log, not by place in the range.
 */
#include "charts/trend_chart.h"

#include "acquisition/log_line.h"
#include "charts/chart_labels.h"
#include "platform/decimal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

// GCC 12 warns that a moved std::variant holding a std::string "may be used uninitialized" when
// the draw list grows; the variant is always constructed, and the warning is a known false one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace chart {
namespace {

// Room for a sign, four digits and a decimal point.
constexpr std::size_t kValueWidth = 6;

// One test of the scale selection: three characters at fixed positions of the label.
struct LabelTest {
    struct Char {
        std::size_t pos;
        char ch;
    };
    // The positions need not adjoin: position 4 tells "mV [AC]/HI-Z" from "mV [DC]/HI-Z".
    Char chars[3];
    ScaleKind kind;
};

// Tried in this order; the first that holds applies, and a line that none fits is bipolar.
constexpr LabelTest kLabelTests[] = {
    {{{0, 'A'}, {1, 'C'}, {2, 'V'}}, ScaleKind::Unipolar},      // ACV
    {{{0, 'D'}, {1, 'C'}, {2, 'V'}}, ScaleKind::Bipolar},       // DCV
    {{{0, 'm'}, {1, 'V'}, {4, 'A'}}, ScaleKind::Unipolar},      // mV [AC]/HI-Z
    {{{0, 'm'}, {1, 'V'}, {4, 'D'}}, ScaleKind::Bipolar},       // mV [DC]/HI-Z
    {{{0, 'O'}, {1, 'H'}, {2, 'M'}}, ScaleKind::Unipolar},      // OHM
    {{{0, 'n'}, {1, 'S'}, {2, ' '}}, ScaleKind::Unipolar},      // nS
    {{{3, 'D'}, {4, 'I'}, {5, 'O'}}, ScaleKind::Diode},         //  V DIODE
    {{{0, 'C'}, {1, 'A'}, {2, 'P'}}, ScaleKind::Unipolar},      // CAPACITANCE
    {{{0, 'm'}, {1, 'A'}, {9, 'A'}}, ScaleKind::Unipolar},      // mA / uA [AC]
    {{{0, 'm'}, {1, 'A'}, {9, 'D'}}, ScaleKind::Bipolar},       // mA / uA [DC]
    {{{0, '2'}, {1, '0'}, {5, 'A'}}, ScaleKind::Amp20Unipolar}, // 20A [AC]
    {{{0, '2'}, {1, '0'}, {5, 'D'}}, ScaleKind::Amp20Bipolar},  // 20A [DC]
    {{{0, 'L'}, {1, 'O'}, {2, 'G'}}, ScaleKind::Logic},         // LOGIC
    {{{0, 'S'}, {1, 'I'}, {2, 'G'}}, ScaleKind::Unipolar},      // SIGNAL OUT
    {{{0, 'T'}, {1, 'E'}, {2, 'M'}}, ScaleKind::Bipolar},       // TEMPERATURE / AUX
    {{{0, 'H'}, {1, 'U'}, {2, 'M'}}, ScaleKind::Bipolar},       // HUMIDITY[REL]/ AUX
    {{{0, 'P'}, {1, 'R'}, {2, 'E'}}, ScaleKind::Bipolar},       // PRESSURE / AUX
    {{{0, ' '}, {1, 'A'}, {2, ' '}}, ScaleKind::Bipolar},       //  A [CURRENT] / AUX
    {{{0, 'S'}, {1, 'E'}, {2, 'T'}}, ScaleKind::Bipolar},       // SETUP / INSTALL
    {{{0, 'S'}, {1, 'E'}, {2, 'L'}}, ScaleKind::Bipolar},       // SELF TEST / INSTALL
};

// CharAt reads a blank past the end, so a bare "nS" meets the test for 'n', 'S', ' ' although it
// has only two characters.
bool Holds(const LabelTest& test, std::string_view label) {
    return std::all_of(std::begin(test.chars), std::end(test.chars),
                       [label](const LabelTest::Char& c) { return CharAt(label, c.pos) == c.ch; });
}

ScaleKind KindOf(std::string_view label) {
    for (const LabelTest& test : kLabelTests)
        if (Holds(test, label))
            return test.kind;
    return ScaleKind::Bipolar;
}

// The full scale that the decimal point of the value text gives.
float FullScaleOf(std::string_view valueText) {
    // Position 0 is left for the sign: "-1.234" has its point at 2 and gives 4, "-12.34" has it at
    // 3 and gives 40. Without a point at 2, 3 or 4 the scale is 4000.
    if (CharAt(valueText, 2) == '.')
        return 4.0f;
    if (CharAt(valueText, 3) == '.')
        return 40.0f;
    if (CharAt(valueText, 4) == '.')
        return 400.0f;
    return 4000.0f;
}

} // namespace

char CharAt(std::string_view line, std::size_t pos) {
    return pos < line.size() ? line[pos] : ' ';
}

float SampleValue(std::string_view line, std::size_t first) {
    // A line too short to reach the field counts as 0, and substr would throw on a start past the
    // end.
    if (first >= line.size())
        return 0.0f;
    const std::string_view field = line.substr(first, kValueWidth);
    return NarrowToFloat(ParseDecimal(field.data(), field.size()));
}

std::size_t ScaleLineIndex(std::size_t lineCount) {
    // An empty log gives 0 too, which names no line, so the caller has to rule that case out
    // first.
    return lineCount > 1 ? 1 : 0;
}

Scale SelectScale(std::string_view line) {
    const LogLineFields fields = ReadLogLine(line);
    Scale s;
    s.kind = KindOf(fields.label);
    for (std::size_t i = 0; i < s.unit.size(); ++i)
        s.unit[i] = CharAt(fields.unit, i);
    switch (s.kind) {
    case ScaleKind::Unipolar:
    case ScaleKind::Bipolar: {
        const float full = FullScaleOf(fields.valueText);
        const bool wide = full == 4000.0f;
        s.fMax = full;
        s.labels.push_back(ChartText(wide ? 12 : 7, 2, FullScaleLabel(full)));
        if (s.kind == ScaleKind::Unipolar) {
            s.fMin = 0.0f;
            s.nBaseline = 135;
            s.labels.push_back(ChartText(35, 125, "0"));
        } else {
            s.fMin = -full;
            s.nBaseline = 71;
            s.labels.push_back(ChartText(wide ? 7 : 2, 125, "-" + FullScaleLabel(full)));
            s.labels.push_back(ChartText(35, 62, "0"));
        }
        break;
    }
    case ScaleKind::Diode:
        s.fMax = 4.0f;
        s.fMin = -4.0f;
        s.nBaseline = 71;
        s.labels = {ChartText(7, 2, FullScaleLabel(4.0f)), ChartText(35, 62, "0"),
                    ChartText(2, 125, "-" + FullScaleLabel(4.0f))};
        // ReadChartValues plots the auxiliary value on this scale, so the unit copied from the
        // line above does not apply.
        s.unit = {'V', 'd', 'c', ' '};
        break;
    case ScaleKind::Amp20Unipolar:
        s.fMax = 20.0f;
        s.fMin = 0.0f;
        s.nBaseline = 135;
        s.labels = {ChartText(7, 2, FullScaleLabel(20.0f)), ChartText(35, 125, "0")};
        break;
    case ScaleKind::Amp20Bipolar:
        s.fMax = 20.0f;
        s.fMin = -20.0f;
        s.nBaseline = 71;
        s.labels = {ChartText(7, 2, FullScaleLabel(20.0f)), ChartText(35, 62, "0"),
                    ChartText(2, 125, "-" + FullScaleLabel(20.0f))};
        break;
    case ScaleKind::Logic:
        s.fMax = 5.0f;
        s.fMin = 0.0f;
        s.nBaseline = 71;
        s.labels = {ChartText(30, 32, "Hi"), ChartText(20, 62, "Mid"), ChartText(28, 95, "Lo")};
        s.unit = {' ', ' ', ' ', ' '};
        break;
    }
    return s;
}

void Widen(float& top, float& bottom, float v) {
    // An infinite end would leave ValueY no usable step size for the other samples, so such values
    // never move the scale.
    if (!std::isfinite(v))
        return;
    if (v > top)
        top = v;
    else if (v < bottom)
        bottom = v;
}

int SampleCount(std::size_t lineCount, int rangeEnd) {
    // The clamp comes before the cast because a negative end would turn into a huge unsigned
    // number. With 30 lines logged and an end of 100 the result is 30.
    const std::size_t limit = static_cast<std::size_t>(std::clamp(rangeEnd, 0, kMaxSamples));
    return static_cast<int>(std::min(lineCount, limit));
}

int SampleX(int i) {
    return kAxisX + 4 * i / 5;
}

SampleRange SampleRange::Of(int start, int end) {
    // The ends are clamped one by one and not put in order, so users of a range still have to test
    // IsEmpty.
    return {std::clamp(start, 0, kMaxSamples), std::clamp(end, 0, kMaxSamples)};
}

// Pixels from the axis to line i when the range fills length pixels. With 300 lines over 400
// pixels, the line before START has offset -400 and lands at -(699 / 300) = -2, where plain
// division would give -1. An empty range returns early, which avoids a division by zero.
int RangeOffset(int i, const SampleRange& range, int length) {
    if (range.IsEmpty())
        return 0;
    const long long span = range.nEnd - range.nStart;
    const long long offset = static_cast<long long>(i - range.nStart) * length;
    // Floor, also for a line before START.
    return static_cast<int>(offset >= 0 ? offset / span : -((-offset + span - 1) / span));
}

int SampleX(int i, const SampleRange& range) {
    return kAxisX + RangeOffset(i, range, kAxisRight - kAxisX);
}

SampleAxis SampleAxisOf(const SampleRange& range) {
    SampleAxis axis;
    if (range.IsDefault() || range.IsEmpty()) {
        for (int k = 0; k <= 5; ++k)
            axis.ticks.push_back({100 * k, std::string(1, static_cast<char>('0' + k))});
        axis.caption = "100 Samples / Div";
        return axis;
    }
    constexpr int kSteps[] = {1, 2, 5, 10, 20, 25, 50, 100};
    constexpr int kMaxDivisions = 6;
    const int span = range.nEnd - range.nStart;
    int step = kSteps[std::size(kSteps) - 1];
    // Takes the smallest step that needs no more than six divisions. For 30 to 130 the span is
    // 100: 10 covers only 60, 20 covers 120, so the step is 20. The first tick is START rounded up
    // to a multiple, 40, and the last is 120.
    for (int s : kSteps) {
        if (span <= kMaxDivisions * s) {
            step = s;
            break;
        }
    }
    for (int line = (range.nStart + step - 1) / step * step; line <= range.nEnd; line += step)
        axis.ticks.push_back({line, std::to_string(line)});
    axis.caption = std::to_string(step) + (step == 1 ? " Sample / Div" : " Samples / Div");
    return axis;
}

int ValueY(float fMax, float fMin, float v) {
    // The scale is divided into 129 steps. On a scale from -4 to 4 the value 0 lies 64.5 steps up,
    // which is cut to 64.
    const double unit = (static_cast<double>(fMax) - static_cast<double>(fMin)) * (1.0 / 129);
    const double off = (static_cast<double>(v) - static_cast<double>(fMin)) / unit;
    return kAxisY - StepsWithin(off, kSteps);
}

int StepsWithin(double offset, int maxSteps) {
    // Both tests come before the cast, as converting a double too large for an int is undefined. A
    // NaN fails both and gives 0.
    if (offset >= maxSteps)
        return maxSteps;
    return offset > 0 ? static_cast<int>(offset) : 0;
}

int LogicLevelY(float v) {
    const double d = v;
    int height = 32;
    // Up to 0.8 the height stays 32, between the limits it is 75, and from 2.0 on it is 105. The
    // comparison is made in double, where a float 0.8 is slightly above 0.8 and so gets 75.
    if (d > 0.8)
        height = d >= 2.0 ? 105 : 75;
    return kAxisY - height;
}

} // namespace chart

namespace {

using namespace chart;

LinePrimitive Line(int x0, int y0, int x1, int y1) {
    return LinePrimitive{x0, y0, x1, y1, kBlack};
}

PixelPrimitive Pixel(int x, int y, Rgb colour) {
    return PixelPrimitive{x, y, colour};
}

// Labels of the sample axis stand centred under their tick, as far as the area's right edge
// lets them; a digit of the default font is some 8 pixels wide.
constexpr int kHalfDigit = 4;
constexpr int kDigitRoom = 9;

void DrawFrameAndAxes(DrawList& out, const SampleRange& range) {
    // Must come first, since the filled rectangle covers whatever was drawn before it.
    out.push_back(RectanglePrimitive{0, 0, kGraphWidth, kGraphHeight, kGraphGreen, kBlack});
    out.push_back(Line(kAxisX, kAxisTop, kAxisX, kAxisY));
    out.push_back(Line(kAxisX, kAxisY, kAxisRight, kAxisY));
    const SampleAxis axis = SampleAxisOf(range);
    // RangeOffset returns 0 for an empty range, which would pile all the ticks onto the axis, so a
    // default range spreads them instead.
    const SampleRange spread = range.IsEmpty() ? SampleRange{} : range;
    for (const SampleAxis::Tick& tick : axis.ticks) {
        const int x = SampleX(tick.nLine, spread);
        if (x != kAxisX)
            out.push_back(Line(x, 132, x, 138));
        // A three-digit label starts 12 pixels left of its tick, or further left when its 27
        // pixels of room would pass the right edge.
        const int width = static_cast<int>(tick.label.size());
        out.push_back(
            ChartText(std::min(x - kHalfDigit * width, kGraphWidth - 1 - kDigitRoom * width), 138,
                      tick.label));
    }
    out.push_back(ChartText(185, 152, axis.caption));
}

// The sample value of every charted line, first to n - 1, into values: the diode's voltage
// for the diode scale. The diode and logic scales widen to hold their values.
void ReadChartValues(const CReadingLog& log, int first, int n, Scale& s,
                     std::span<float, kMaxSamples> values) {
    const bool diode = s.kind == ScaleKind::Diode;
    for (int i = first; i < n; ++i) {
        const LogLineFields fields = ReadLogLine(log.Line(i));
        values[i] = SampleValue(diode ? fields.auxValue : fields.valueText, 0);
        // Widening has to finish for all the lines before any is plotted, because ValueY places
        // each sample by the final ends.
        if (diode || s.kind == ScaleKind::Logic)
            Widen(s.fMax, s.fMin, values[i]);
    }
}

// The plot of lines first to n - 1 on the scale: bars from its baseline, or a line from the
// axis to each sample in turn.
void AddPlot(DrawList& out, Plot plot, const Scale& s, const SampleRange& range, int first, int n,
             std::span<const float, kMaxSamples> values) {
    const bool logic = s.kind == ScaleKind::Logic;
    auto yOf = [&](int i) {
        return logic ? LogicLevelY(values[i]) : ValueY(s.fMax, s.fMin, values[i]);
    };
    if (plot == Plot::Bars) {
        for (int i = first; i < n; ++i) {
            // A bar is a pixel wide, or as wide as a zoomed range leaves room for, less a gap.
            const int x = SampleX(i, range);
            // The width is the distance to the next line's column. At 8 pixels the bar takes 7; at
            // 2 it takes both; at 0, where lines share a column, it still takes one.
            int width = SampleX(i + 1, range) - x;
            if (width >= 3)
                --width;
            for (int column = x; column < x + std::max(width, 1); ++column) {
                // A line leaves out its end point, so a value level with the baseline draws none
                // and this pixel alone marks the sample. Any longer bar covers the pixel in black.
                out.push_back(Pixel(column, s.nBaseline, kCellBlue));
                out.push_back(Line(column, s.nBaseline, column, yOf(i)));
            }
        }
    } else if (plot == Plot::Line && n > first) {
        int x = kAxisX;
        int y = ValueY(s.fMax, s.fMin, values[first]);
        for (int i = first; i < n; ++i) {
            const int xi = SampleX(i, range);
            const int yi = yOf(i);
            out.push_back(Line(x, y, xi, yi));
            x = xi;
            y = yi;
        }
    }
}

} // namespace

DrawList EmptyTrendChart(const SampleRange& range) {
    DrawList out;
    DrawFrameAndAxes(out, range);
    return out;
}

TrendChart LayoutTrendChart(const CReadingLog& log, Plot plot, const SampleRange& range,
                            std::span<float, kMaxSamples> values) {
    TrendChart chart;
    // The chart returned here has no primitives, not even a frame; EmptyTrendChart supplies the
    // bare axes.
    if (log.Empty())
        return chart;
    const int n = range.IsEmpty() ? 0 : SampleCount(log.Count(), range.nEnd);
    // A START beyond the log gives no samples: with 30 lines and a range of 100 to 200, n and
    // first are both 30. The axes, labels and title are still drawn.
    const int first = std::clamp(range.nStart, 0, n);
    chart.nSamples = n - first;
    // The scale line is chosen from the whole log, so zooming to another range does not change
    // which line sets the scale.
    const std::string_view scaleLine = log.Line(ScaleLineIndex(log.Count()));
    Scale s = SelectScale(scaleLine);
    ReadChartValues(log, first, n, s, values);

    DrawList& out = chart.primitives;
    DrawFrameAndAxes(out, range);
    out.insert(out.end(), s.labels.begin(), s.labels.end());
    const std::string title = AxisTitle(ReadLogLine(scaleLine).label, s.unit);
    // The title has nine characters, so szAxisTitle needs room for ten with the terminator.
    std::copy(title.begin(), title.end(), chart.szAxisTitle.begin());
    chart.szAxisTitle[title.size()] = '\0';
    // Only the drawn text differs for logic; szAxisTitle keeps the bracketed title with its blank
    // unit.
    if (title.compare(0, 3, "LOG") == 0)
        out.push_back(ChartText(8, 102, " LOGIC", false, KeloFont::Axis));
    else
        out.push_back(ChartText(12, 102, title, false, KeloFont::Axis));
    AddPlot(out, plot, s, range, first, n, values);
    // Moved only after AddPlot has read it; the caller receives the scale with its widened ends.
    chart.scale = std::move(s);
    return chart;
}
