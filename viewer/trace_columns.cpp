/*
 * Reduces one trace to the spans and joints of a view. ColumnsOf walks the columns from left to
 * right with indices into the samples, which must be in time order, and asks the trace's pyramid
 * for each stretch's extremes instead of reading every sample. Extend gathers the value range as
 * spans are added.
 */
#include "viewer/trace_columns.h"

#include "viewer/range_stats.h"

#include <algorithm>
#include <cmath>

namespace viewer {

// From 0 to 10 s in 100 columns, 2.5 s gives 25 and -1 s gives -10. The caller must make sure that
// t1 is above t0.
double ColumnOf(double t, double t0, double t1, int columns) {
    return std::floor((t - t0) / (t1 - t0) * columns);
}

namespace {

void Extend(TraceColumns& out, float lo, float hi) {
    if (!out.any) {
        out.lo = lo;
        out.hi = hi;
        out.any = true;
        return;
    }
    out.lo = std::min(out.lo, lo);
    out.hi = std::max(out.hi, hi);
}

void AddJoint(TraceColumns& out, const Trace& trace, std::size_t i, double t0, double t1,
              int columns, double gap) {
    if (!Joined(trace, i, gap))
        return;
    const ViewSample& a = trace.samples[i - 1];
    const ViewSample& b = trace.samples[i];
    // NaN at either end breaks the line here.
    if (std::isnan(a.value) || std::isnan(b.value))
        return;
    out.joints.push_back(
        {ColumnOf(a.time, t0, t1, columns), a.value, ColumnOf(b.time, t0, t1, columns), b.value});
}

} // namespace

TraceColumns ColumnsOf(const Trace& trace, double t0, double t1, int columns, double gap) {
    TraceColumns out;
    if (columns <= 0 || !(t1 > t0) || trace.samples.empty())
        return out;
    const auto& s = trace.samples;
    const double perColumn = (t1 - t0) / columns;
    auto before = [](const ViewSample& a, double t) { return a.time < t; };
    std::size_t lo = std::size_t(std::lower_bound(s.begin(), s.end(), t0, before) - s.begin());
    for (int c = 0; c < columns && lo < s.size(); ++c) {
        // The last end is t1 itself, so rounding in the sum cannot lose samples there.
        const double end = c + 1 == columns ? t1 : t0 + (c + 1) * perColumn;
        const auto from = s.begin() + std::ptrdiff_t(lo);
        // Most columns hold a few samples: a short look before the binary search.
        std::size_t hi = lo;
        while (hi < s.size() && hi < lo + 8 && s[hi].time < end)
            ++hi;
        // All eight were before the end, so more may follow and the binary search takes over.
        if (hi == lo + 8)
            hi = std::size_t(std::lower_bound(from, s.end(), end, before) - s.begin());
        // Every other column leaves out its end; the last one also takes samples at exactly t1.
        if (c + 1 == columns)
            while (hi < s.size() && s[hi].time <= t1)
                ++hi;
        // lo stays put, so the next filled column's joint reaches back across the empty ones.
        if (hi == lo)
            continue;
        AddJoint(out, trace, lo, t0, t1, columns, gap);
        const RangeSummary sum = trace.pyramid.Summary(s, lo, hi);
        if (sum.count > 0) {
            out.spans.push_back({c, sum.min, sum.max});
            Extend(out, sum.min, sum.max);
        }
        lo = hi;
    }
    // The line on to the first sample after the view, or across a view with no sample in it.
    const bool spans = out.any;
    const std::size_t before0 = out.joints.size();
    AddJoint(out, trace, lo, t0, t1, columns, gap);
    if (!spans)
        for (std::size_t j = before0; j < out.joints.size(); ++j)
            Extend(out, std::min(out.joints[j].value0, out.joints[j].value1),
                   std::max(out.joints[j].value0, out.joints[j].value1));
    return out;
}

} // namespace viewer
