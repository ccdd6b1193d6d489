/*
 * Finds the samples of a time range and sums them up. The count, extremes and deviation come from
 * the pyramid without a pass over the samples; the time outside a limit band needs such a pass,
 * made only when a band is given. The binary searches rely on samples in ascending order of time.
 */
#include "viewer/range_stats.h"

#include <algorithm>
#include <cmath>

namespace viewer {

std::pair<std::size_t, std::size_t> IndexRange(const Trace& trace, double t0, double t1) {
    const auto& s = trace.samples;
    const auto first = std::lower_bound(s.begin(), s.end(), t0,
                                        [](const ViewSample& a, double t) { return a.time < t; });
    // The search starts at first, so a t1 before t0 gives an empty range and not a reversed one.
    const auto last = std::upper_bound(first, s.end(), t1,
                                       [](double t, const ViewSample& a) { return t < a.time; });
    return {std::size_t(first - s.begin()), std::size_t(last - s.begin())};
}

bool Joined(const Trace& trace, std::size_t i, double gapSeconds) {
    if (i == 0 || i >= trace.samples.size() || trace.StartsSegment(i))
        return false;
    return trace.samples[i].time - trace.samples[i - 1].time <= gapSeconds;
}

RangeStats StatsOf(const Trace& trace, double t0, double t1, double gapSeconds,
                   const std::optional<::LimitBand>& band) {
    const auto [first, last] = IndexRange(trace, t0, t1);
    const RangeSummary sum = trace.pyramid.Summary(trace.samples, first, last);
    RangeStats stats;
    stats.count = sum.count;
    if (sum.count > 0) {
        const double n = sum.count;
        const double meanShift = sum.sum / n;
        stats.min = sum.min;
        stats.max = sum.max;
        stats.mean = trace.pyramid.Reference() + meanShift;
        if (sum.count > 1) {
            // Rounding can take the difference slightly below zero, and the square root would then
            // be NaN. For 1, 2, 3 with reference 1: sum 3, squares 5, 5 - 3 * 1 = 2, deviation 1.
            const double squares = std::max(0.0, sum.sumSq - n * meanShift * meanShift);
            stats.stddev = std::sqrt(squares / (n - 1));
        }
    }
    if (!band)
        return stats;
    // Only when a band is set: every visible sample is looked at once. A reading holds until
    // the next one joined to it, within the range only.
    const std::size_t end = std::min(last + 1, trace.samples.size());
    // Starts with the reading before the range, which may still hold at t0: one at 8 s, followed
    // at 12 s, counts 2 s when t0 is 10.
    for (std::size_t i = std::max<std::size_t>(first, 1); i < end; ++i) {
        if (!Joined(trace, i, gapSeconds))
            continue;
        const double v = trace.samples[i - 1].value;
        const double dt =
            std::min(trace.samples[i].time, t1) - std::max(trace.samples[i - 1].time, t0);
        if (dt <= 0)
            continue;
        // A NaN reading fails both comparisons and counts to neither time.
        if (band->high && v > *band->high)
            stats.secondsOver += dt;
        else if (band->low && v < *band->low)
            stats.secondsUnder += dt;
    }
    return stats;
}

} // namespace viewer
