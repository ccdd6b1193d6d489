// The min/max pyramid against a look at every sample, the statistics of a range against
// numbers computed here, and the pixel columns of a long trace.
#include "viewer/minmax_pyramid.h"
#include "viewer/range_stats.h"
#include "viewer/trace_columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace viewer;

// Builds a one-segment trace by hand. Sample i lies at start + i * interval, so with the defaults
// sample 4 is at 1001, and its row is i + 1. The pyramid gets the values in the order of the
// samples, because Summary is given both and one index has to mean the same sample in each.
Trace MakeTrace(const std::vector<float>& values, double interval = 0.25, double start = 1000) {
    Trace trace;
    trace.segmentStarts.push_back(0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        trace.samples.push_back({start + double(i) * interval, values[i], std::uint32_t(i + 1)});
        trace.pyramid.Append(values[i]);
    }
    return trace;
}

TEST(Pyramid, EveryStretchGivesWhatALookAtEachSampleGives) {
    std::mt19937 random(7);
    std::normal_distribution<float> noise(5.f, 2.f);
    // 15, 16 and 17 lie around a power of two, and 4099 is three past 4096.
    for (std::size_t n : {1u, 15u, 16u, 17u, 100u, 1000u, 4099u}) {
        std::vector<float> values(n);
        for (float& v : values)
            v = noise(random);
        // One NaN in the middle, at index 5 when n is 15; count, min and max must all pass over
        // it. A run of one sample keeps its number.
        if (n > 3)
            values[n / 3] = std::numeric_limits<float>::quiet_NaN();
        const Trace trace = MakeTrace(values);
        // Both ends are inclusive, so b can be n, one past the last sample. When a equals b the
        // stretch is empty and the expected count is 0.
        std::uniform_int_distribution<std::size_t> pick(0, n);
        for (int k = 0; k < 300; ++k) {
            std::size_t a = pick(random), b = pick(random);
            if (a > b)
                std::swap(a, b);
            const RangeSummary s = trace.pyramid.Summary(trace.samples, a, b);
            // The first number replaces both infinities. A stretch that is empty or holds just the
            // NaN leaves them as they are, which is why min and max are compared only when
            // something was counted.
            float lo = INFINITY, hi = -INFINITY;
            std::uint32_t count = 0;
            for (std::size_t i = a; i < b; ++i)
                if (!std::isnan(values[i])) {
                    lo = std::min(lo, values[i]);
                    hi = std::max(hi, values[i]);
                    ++count;
                }
            ASSERT_EQ(s.count, count) << n << " " << a << ".." << b;
            if (count > 0) {
                // Exact equality is right for floats here: a minimum is one of the samples, not
                // the result of arithmetic.
                ASSERT_EQ(s.min, lo) << n << " " << a << ".." << b;
                ASSERT_EQ(s.max, hi) << n << " " << a << ".." << b;
            }
        }
    }
}

TEST(Stats, TheVisibleRangeAgainstNumbersComputedHere) {
    // A large offset with small noise: the digits of the deviation must survive it.
    std::vector<float> values;
    for (int i = 0; i < 5000; ++i)
        values.push_back(230.f + 0.01f * float((i * 37) % 11) - 0.05f);
    const Trace trace = MakeTrace(values);
    const struct {
        // The samples run from 1000 to 2249.75. The ranges are the whole run, one single sample,
        // ends that fall between samples, three samples with both ends included, and a stretch
        // past the end that holds none.
        double t0, t1;
    } ranges[] = {{0, 1e9}, {1000, 1000}, {1010.1, 1900.3}, {1200, 1200.5}, {2300, 2400}};
    for (const auto& r : ranges) {
        double sum = 0, lo = INFINITY, hi = -INFINITY;
        std::vector<double> in;
        for (const ViewSample& s : trace.samples)
            if (s.time >= r.t0 && s.time <= r.t1)
                in.push_back(s.value);
        for (double v : in) {
            sum += v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        const double mean = in.empty() ? 0 : sum / double(in.size());
        double sq = 0;
        for (double v : in)
            sq += (v - mean) * (v - mean);
        // Divides by n - 1; a single reading has the deviation 0.
        const double sd = in.size() > 1 ? std::sqrt(sq / double(in.size() - 1)) : 0;
        const RangeStats stats = StatsOf(trace, r.t0, r.t1, 1.0);
        ASSERT_EQ(stats.count, in.size()) << r.t0;
        if (in.empty())
            continue;
        EXPECT_DOUBLE_EQ(stats.min, lo) << r.t0;
        EXPECT_DOUBLE_EQ(stats.max, hi) << r.t0;
        EXPECT_NEAR(stats.mean, mean, 1e-9) << r.t0;
        EXPECT_NEAR(stats.stddev, sd, 1e-9) << r.t0;
    }
}

TEST(Stats, TimeOverAndUnderABandCountsOnlyJoinedStretches) {
    // 0.25 s apart; a pause of 10 s after the sixth sample.
    Trace trace = MakeTrace({1, 5, 5, 1, -3, 5, 5, 1});
    // Only the times move and segmentStarts still names one segment, so the split must come from
    // the step of 10.25 s being longer than the gap of 0.75 s.
    for (std::size_t i = 6; i < 8; ++i)
        trace.samples[i].time += 10;
    const RangeStats stats = StatsOf(trace, 0, 1e9, 0.75, ::LimitBand{0, 4});
    // Over: samples 1, 2 (0.5 s) and 6 (0.25 s); sample 5 is followed by the pause.
    EXPECT_DOUBLE_EQ(stats.secondsOver, 0.75);
    // Sample 4, the -3, lasts until sample 5.
    EXPECT_DOUBLE_EQ(stats.secondsUnder, 0.25);
}

TEST(Columns, ASpikeOfOneSampleInAMillionLandsInItsColumn) {
    std::vector<float> values(1000000, 1.f);
    // About 1250 samples share a column, so picking one sample for each column would nearly always
    // miss this one.
    const std::size_t spike = 654321;
    values[spike] = 9.f;
    const Trace trace = MakeTrace(values);
    const double t0 = trace.samples.front().time, t1 = trace.samples.back().time;
    const int width = 800;
    const TraceColumns columns = ColumnsOf(trace, t0, t1, width, 1.0);
    const int expected = int(ColumnOf(trace.samples[spike].time, t0, t1, width));
    ASSERT_EQ(columns.spans.size(), std::size_t(width));
    for (const ColumnSpan& span : columns.spans) {
        EXPECT_EQ(span.max, span.column == expected ? 9.f : 1.f) << span.column;
        EXPECT_EQ(span.min, 1.f) << span.column;
    }
    EXPECT_EQ(columns.hi, 9.f);
}

TEST(Columns, AGapIsNotJoinedAndALineCrossesAnEmptyView) {
    Trace trace = MakeTrace({1, 2, 3, 4});
    trace.samples[2].time += 100; // a pause before the third sample
    trace.samples[3].time += 100;
    // 404 columns over 101 s are 4 a second, so neighbours 0.25 s apart lie one column apart. A
    // line across the pause would span about 400.
    const TraceColumns whole = ColumnsOf(trace, 1000, 1101, 404, 0.75);
    EXPECT_EQ(whole.joints.size(), 2u) << "1-2 and 3-4, not 2-3";
    for (const Joint& j : whole.joints)
        EXPECT_LT(j.column1 - j.column0, 2);
    // Zoomed in between two joined samples: the line across the view, nothing else.
    const TraceColumns between = ColumnsOf(trace, 1000.05, 1000.2, 10, 0.75);
    EXPECT_TRUE(between.spans.empty());
    ASSERT_EQ(between.joints.size(), 1u);
    // The samples at 1000 and 1000.25 lie outside the view, at about columns -3.3 and 13.3. Their
    // values still have to set lo and hi, or the line would have no scale.
    EXPECT_LT(between.joints[0].column0, 0);
    EXPECT_GE(between.joints[0].column1, 10);
    EXPECT_EQ(between.lo, 1.f);
    EXPECT_EQ(between.hi, 2.f);
}

} // namespace
