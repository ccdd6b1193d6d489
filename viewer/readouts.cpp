/*
 * Builds the texts under the plot from the model's traces, one line for each shown trace. The
 * cursor text looks up the nearest sample at each cursor, and the statistics text asks StatsOf for
 * the range. The axis functions format the numbers and times, so values appear here with a prefix
 * of the trace's unit. Nothing is stored between calls.
 */
#include "viewer/readouts.h"

#include "viewer/axis_ticks.h"

#include <cmath>

namespace viewer {

namespace {

// A trace past the end of the list counts as shown, so an empty list shows them all.
bool IsShown(const std::vector<bool>& shown, std::size_t t) {
    return t >= shown.size() || shown[t];
}

} // namespace

std::optional<double> ValueAt(const Trace& trace, double t, double gap) {
    const auto& s = trace.samples;
    std::size_t i = IndexRange(trace, t, INFINITY).first;
    // The first sample at or after t gives way to the one before it when that is nearer: for
    // samples at 10 and 11 and t = 10.4, 0.4 < 0.6 picks 10. A tie keeps the later one.
    if (i == s.size() || (i > 0 && t - s[i - 1].time < s[i].time - t))
        --i;
    // In an empty trace the decrement above wrapped i around to the largest index, which the first
    // test catches before any sample is read.
    if (i >= s.size() || std::fabs(s[i].time - t) > gap || std::isnan(s[i].value))
        return std::nullopt;
    return s[i].value;
}

std::string CursorText(const RunModel& model, const std::vector<bool>& shown,
                       std::optional<double> a, std::optional<double> b) {
    if (!a)
        return {};
    std::string text = "A " + InstantText(*a, model.Kind(), model.UtcOffset());
    if (b)
        text += "   B " + InstantText(*b, model.Kind(), model.UtcOffset()) + "   Δt " +
                DurationText(*b - *a);
    for (std::size_t t = 0; t < model.Traces().size(); ++t) {
        if (!IsShown(shown, t))
            continue;
        const Trace& trace = model.Traces()[t];
        const auto va = ValueAt(trace, *a, model.GapSeconds());
        const std::string none = "none";
        text +=
            "\n" + trace.name.function + "   A " + (va ? ValueText(*va, trace.name.unit) : none);
        if (!b)
            continue;
        const auto vb = ValueAt(trace, *b, model.GapSeconds());
        text += "   B " + (vb ? ValueText(*vb, trace.name.unit) : none);
        // A difference needs a number at both cursors; otherwise the line ends with the two
        // readings.
        if (va && vb)
            text += "   Δ " + ValueText(vb.value() - va.value(), trace.name.unit);
    }
    return text;
}

std::string StatsText(const RunModel& model, const std::vector<bool>& shown, double t0, double t1,
                      const BandOf& bandOf) {
    std::string text;
    for (std::size_t t = 0; t < model.Traces().size(); ++t) {
        if (!IsShown(shown, t))
            continue;
        const Trace& trace = model.Traces()[t];
        // An empty std::function would throw when called, so no function means no band.
        const auto band = bandOf ? bandOf(trace.name.function) : std::nullopt;
        const RangeStats s = StatsOf(trace, t0, t1, model.GapSeconds(), band);
        if (!text.empty())
            text += "\n";
        const std::string& u = trace.name.unit;
        text += trace.name.function + "   n " + std::to_string(s.count);
        // With no numbers in the range the extremes and mean are still their initial zeros, so
        // only "n 0" is written.
        if (s.count > 0)
            text += "   min " + ValueText(s.min, u) + "   max " + ValueText(s.max, u) + "   mean " +
                    ValueText(s.mean, u) + "   σ " + ValueText(s.stddev, u);
        if (band)
            text += "   over " + DurationText(s.secondsOver) + "   under " +
                    DurationText(s.secondsUnder);
    }
    return text;
}

} // namespace viewer
