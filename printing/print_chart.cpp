#include "printing/print_chart.h"

#include "acquisition/log_line.h"
#include "charts/chart_labels.h"
#include "charts/trend_chart.h"

#include <algorithm>
#include <array>
#include <string>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace print {
namespace {

constexpr Rgb kBaselineGrey{127, 127, 127};

// Texts on paper fill their cells with white, as the printed page always had them.
TextPrimitive Text(int x, int y, std::string text) {
    return chart::ChartText(x, y, std::move(text), true);
}

// fTop and fBottom are in the units of the reading and feed PlotY; nBaseline is already a y in
// twips, the level from which bars rise or fall.
struct PrintScale {
    float fTop = 0.0f;
    float fBottom = 0.0f;
    int nBaseline = kPlotBottom;
    DrawList labels;
};

// The screen chart's choice of function class, with the paper's own labels.
PrintScale ScaleOf(const chart::Scale& s) {
    PrintScale p;
    p.fTop = s.fMax;
    p.fBottom = s.fMin;
    const bool wide = s.fMax >= 4000.0f;
    const std::string top = chart::FullScaleLabel(s.fMax);
    switch (s.kind) {
    case chart::ScaleKind::Unipolar:
    case chart::ScaleKind::Amp20Unipolar:
        p.labels = {Text(wide ? 1200 : 1100, -5100, top), Text(1600, -12800, "0")};
        break;
    case chart::ScaleKind::Bipolar:
    case chart::ScaleKind::Amp20Bipolar:
    case chart::ScaleKind::Diode:
        p.nBaseline = -9000;
        p.labels = {Text(wide ? 1200 : 1100, -5100, top), Text(1600, -8900, "0"),
                    Text(wide ? 1100 : 1000, -12800, "-" + top)};
        break;
    case chart::ScaleKind::Logic:
        p.fTop = 2.0f;
        p.fBottom = -2.0f;
        p.nBaseline = -9000;
        p.labels = {Text(1500, -7000, "Hi"), Text(1400, -8900, "Mid"), Text(1500, -10850, "Lo")};
        break;
    }
    return p;
}

// The diode's voltages, which widen the scale, or the logic levels -1, 0 and 1 of the pass's
// lines into values; other functions keep the values the pass read.
void PassValues(const CReadingLog& log, const LogPass& pass, chart::ScaleKind kind, PrintScale& p,
                std::span<float, kMaxLines> values) {
    if (kind != chart::ScaleKind::Diode && kind != chart::ScaleKind::Logic)
        return;
    for (int i = pass.nFirst; i < pass.nEnd; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const LogLineFields fields = ReadLogLine(log.Line(at));
        if (kind == chart::ScaleKind::Logic) {
            const float v = chart::SampleValue(fields.valueText, 0);
            values[at] = v <= 0.8f ? -1.0f : v < 2.0f ? 0.0f : 1.0f;
            continue;
        }
        values[at] = chart::SampleValue(fields.auxValue, 0);
        chart::Widen(p.fTop, p.fBottom, values[at]);
    }
}

// "Function & Unit    : " and the axis title with the line's own prefix and unit; the
// screen's logic scale shows blanks there, the paper does not.
TextPrimitive TitleLine(std::string_view line, const chart::Scale& scale) {
    std::array<char, 4> unit = scale.unit; // the diode's are volts
    if (scale.kind == chart::ScaleKind::Logic) {
        const std::string_view own = ReadLogLine(line).unit;
        for (std::size_t k = 0; k < unit.size(); ++k)
            unit[k] = chart::CharAt(own, k);
    }
    return Text(kChartX, -4000,
                "Function & Unit    : " + chart::AxisTitle(ReadLogLine(line).label, unit));
}

int PlotX(const chart::SampleRange& range, int i) {
    return kPlotLeft + chart::RangeOffset(i, range, kPlotWidth);
}

void AddSampleAxis(DrawList& out, const chart::SampleRange& range) {
    const chart::SampleAxis axis = chart::SampleAxisOf(range);
    if (range.IsDefault()) {
        constexpr int kAxisNumberX[] = {1800, 3500, 5400, 7300, 9200, 11100};
        for (int n = 0; n < 6; ++n)
            out.push_back(Text(kAxisNumberX[n], -13100, axis.ticks[n].label));
    } else {
        // Line numbers, centred under where their lines stand.
        for (const chart::SampleAxis::Tick& tick : axis.ticks)
            out.push_back(
                Text(PlotX(range, tick.nLine) - kHalfDigit * static_cast<int>(tick.label.size()),
                     -13100, tick.label));
    }
    out.push_back(Text(5400, -13500, axis.caption));
}

void AddPlot(DrawList& out, const LogPass& pass, const chart::SampleRange& range,
             const PrintScale& p, bool bars, std::span<const float, kMaxLines> values) {
    const auto x0 = [&](int i) { return PlotX(range, i); };
    const auto y = [&](int i) {
        return PlotY(p.fTop, p.fBottom, values[static_cast<std::size_t>(i)]);
    };
    if (bars) {
        // Each bar fills the width its sample has: 19 twips for the default 500.
        for (int i = pass.nFirst; i < pass.nEnd; ++i)
            for (int x = x0(i); x < std::max(x0(i + 1), x0(i) + 1); ++x) {
                out.push_back(PixelPrimitive{x, p.nBaseline, kBaselineGrey});
                out.push_back(LinePrimitive{x, p.nBaseline, x, y(i), kBlack});
            }
    } else {
        // The first step, from the start to sample S itself, has no length.
        int px = kPlotLeft;
        int py = y(pass.nFirst);
        for (int i = pass.nFirst + 1; i < pass.nEnd; ++i) {
            out.push_back(LinePrimitive{px, py, x0(i), y(i), kBlack});
            px = x0(i);
            py = y(i);
        }
    }
}

} // namespace

int PlotY(float top, float bottom, float v) {
    // The factor is 1/8000, so span is the value of one twip of plot height. On a scale of 0 to 4
    // it is 0.0005, and v = 1 gives h = 2000 and y = -11000.
    const double span = (static_cast<double>(top) - static_cast<double>(bottom)) * 0.000125;
    const double h = (static_cast<double>(v) - static_cast<double>(bottom)) / span;
    return chart::StepsWithin(h, kPlotHeight) + kPlotBottom;
}

DrawList ChartPage(const CReadingLog& log, const LogPass& pass, bool bars,
                   std::span<float, kMaxLines> values) {
    DrawList out;
    out.push_back(LinePrimitive{kPlotLeft, kPlotTop, kPlotLeft, kPlotBottom, kBlack});
    out.push_back(LinePrimitive{kPlotLeft, kPlotBottom, kPlotRight, kPlotBottom, kBlack});

    const std::string_view line = log.Line(chart::ScaleLineIndex(log.Count()));
    const chart::Scale scale = chart::SelectScale(line);
    PrintScale p = ScaleOf(scale);
    out.insert(out.end(), p.labels.begin(), p.labels.end());
    PassValues(log, pass, scale.kind, p, values);
    out.push_back(TitleLine(line, scale));
    const chart::SampleRange range = pass.range.IsEmpty() ? chart::SampleRange{} : pass.range;
    AddSampleAxis(out, range);
    if (pass.Samples() <= 0 || pass.range.IsEmpty())
        return out; // an empty range has nothing to plot
    AddPlot(out, pass, range, p, bars, values);
    return out;
}
} // namespace print
