// The band of the limits across the trend chart.
#include "charts/limit_band.h"

#include <gtest/gtest.h>

#include <set>

namespace {

chart::Scale ScaleOf(chart::ScaleKind kind, float fMin, float fMax) {
    chart::Scale s;
    s.kind = kind;
    s.fMin = fMin;
    s.fMax = fMax;
    return s;
}

// The rows the lines lie on, each checked to be red, horizontal and within the axes.
std::set<int> Rows(const DrawList& lines) {
    std::set<int> rows;
    for (const DrawPrimitive& p : lines) {
        const auto* l = std::get_if<LinePrimitive>(&p);
        EXPECT_NE(l, nullptr);
        if (!l)
            continue;
        EXPECT_EQ(l->pen, kLimitRed);
        EXPECT_EQ(l->y0, l->y1);
        EXPECT_GT(l->x0, chart::kAxisX);
        EXPECT_LE(l->x1, chart::kAxisRight);
        EXPECT_LT(l->x0, l->x1);
        rows.insert(l->y0);
    }
    return rows;
}

TEST(LimitBandLines, ADashedRedLineAtEachEndWithinTheScale) {
    const chart::Scale s = ScaleOf(chart::ScaleKind::Unipolar, 0.0f, 10.0f);
    const DrawList both = LimitBandLines(s, LimitBand{4.75, 5.25});
    EXPECT_EQ(Rows(both),
              (std::set<int>{chart::ValueY(10, 0, 4.75f), chart::ValueY(10, 0, 5.25f)}));
    EXPECT_GT(both.size(), 20u) << "dashes, not one stroke";
    EXPECT_EQ(Rows(LimitBandLines(s, LimitBand{std::nullopt, 8.0})),
              (std::set<int>{chart::ValueY(10, 0, 8.0f)}));
    // An end beyond the scale is left out rather than stuck to the edge.
    EXPECT_EQ(Rows(LimitBandLines(s, LimitBand{-1.0, 12.0})), std::set<int>{});
    EXPECT_EQ(Rows(LimitBandLines(s, LimitBand{0.0, 10.0})),
              (std::set<int>{chart::ValueY(10, 0, 0.0f), chart::ValueY(10, 0, 10.0f)}));
    const chart::Scale bipolar = ScaleOf(chart::ScaleKind::Bipolar, -4.0f, 4.0f);
    EXPECT_EQ(Rows(LimitBandLines(bipolar, LimitBand{-1.0, 1.0})),
              (std::set<int>{chart::ValueY(4, -4, -1.0f), chart::ValueY(4, -4, 1.0f)}));
}

TEST(LimitBandLines, DiodeAndLogicScalesHaveNone) {
    for (chart::ScaleKind kind : {chart::ScaleKind::Diode, chart::ScaleKind::Logic})
        EXPECT_TRUE(LimitBandLines(ScaleOf(kind, 0.0f, 5.0f), LimitBand{1.0, 2.0}).empty());
}

} // namespace
