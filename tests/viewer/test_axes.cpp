// Axis ticks and texts, and the visible range as the user moves it.
#include "tests/viewer/run_files.h"
#include "viewer/axis_ticks.h"
#include "viewer/view_range.h"

#include <gtest/gtest.h>

namespace {

using namespace viewer;

TEST(Axes, TimeTicksShowTheDateWhereTheRunCrossesMidnight) {
    // Midnight() is the start of 22 December at +01:00; a day later less 3 h is 21:00 that
    // evening, so the six hours cross into the 23rd.
    const double t0 = viewer_test::Midnight() + 86400 - 3 * 3600; // 21:00 local
    // Six hours over a width of 600 with ticks at least 90 apart gives hourly ticks, 100 apart;
    // half-hourly ones would be only 50 apart.
    const auto ticks = TimeTicks(t0, t0 + 6 * 3600, 600, 90, TimeKind::WallClock, 3600, true);
    std::vector<std::string> texts, dates;
    for (const Tick& t : ticks) {
        texts.push_back(t.text);
        dates.push_back(t.date);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"21:00:00", "22:00:00", "23:00:00", "00:00:00",
                                               "01:00:00", "02:00:00", "03:00:00"}));
    // The date stands on the first tick and on the first tick of a new day; the others leave it
    // empty.
    EXPECT_EQ(dates, (std::vector<std::string>{"2026-12-22", "", "", "2026-12-23", "", "", ""}));
}

TEST(Axes, TimeTicksOfALogAndOfAShortStretch) {
    // The offset of 3600 is passed but must not be added for this kind: with it the first text
    // would be 02:00:00.
    const auto log = TimeTicks(3600, 3660, 600, 90, TimeKind::Clock, 3600, true);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().text, "01:00:00") << "a log's clock is taken as it stands";
    EXPECT_EQ(log[1].text, "01:00:10");
    EXPECT_TRUE(log.front().date.empty());
    // The step here is 0.1 s, so the texts gain one decimal to keep neighbouring ticks apart.
    const auto fine = TimeTicks(10.0, 10.5, 500, 90, TimeKind::Clock, 0, false);
    ASSERT_GE(fine.size(), 2u);
    EXPECT_EQ(fine[0].text, "00:00:10.0");
    EXPECT_EQ(fine[1].text, "00:00:10.1");
}

TEST(Axes, ValueTicksTakeOnePrefixForTheAxis) {
    const ValueAxis mv = NiceValueAxis(0.0012, 0.0018, 400, 40, "V");
    ASSERT_FALSE(mv.ticks.empty());
    EXPECT_EQ(mv.ticks.front().text, "1.2 mV");
    // The step stays in the base unit although the texts are in mV: 0.0001 V is 0.1 mV.
    EXPECT_DOUBLE_EQ(mv.step, 0.0001);
    // The axis runs across 1 V, where single values could change prefix. The blank before V in
    // each text shows that none turned to mV.
    const ValueAxis across = NiceValueAxis(0.5, 1.5, 200, 40, "V");
    for (const Tick& t : across.ticks)
        EXPECT_NE(t.text.find(" V"), std::string::npos) << t.text;
    const ValueAxis ohm = NiceValueAxis(1000, 5000, 200, 40, "Ω");
    EXPECT_EQ(ohm.ticks.front().text, "1 kΩ");
    const ValueAxis celsius = NiceValueAxis(20, 30, 200, 40, "°C");
    EXPECT_EQ(celsius.ticks.front().text, "20 °C") << "no prefix for degrees";
    // A low lane: three ticks rather than one at the spacing asked for.
    const ValueAxis low = NiceValueAxis(228.4, 231.7, 80, 26, "V");
    std::vector<std::string> texts;
    for (const Tick& t : low.ticks)
        texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"229 V", "230 V", "231 V"}));
    // Equal limits would give an axis without height, so the range is widened on both sides of the
    // value.
    const ValueAxis flat = NiceValueAxis(1.234, 1.234, 200, 40, "V");
    EXPECT_LT(flat.lo, 1.234);
    EXPECT_GT(flat.hi, 1.234);
}

TEST(Axes, ReadoutTexts) {
    // Values keep five significant digits after the prefix is chosen, so trailing zeros stay.
    EXPECT_EQ(ValueText(0.001234, "V"), "1.2340 mV");
    EXPECT_EQ(ValueText(-12340, "Ω"), "-12.340 kΩ");
    EXPECT_EQ(ValueText(0, "A"), "0.0000 A");
    EXPECT_EQ(DurationText(58.75), "58.750 s");
    EXPECT_EQ(DurationText(725), "12 min 05.0 s");
    // 130 s are 2 min 10 s. With hours the seconds lose their decimals, and the minutes are filled
    // to two digits.
    EXPECT_EQ(DurationText(3 * 3600 + 130), "3 h 02 min 10 s");
    EXPECT_EQ(InstantText(viewer_test::Midnight() + 9 * 3600 + 5.25, TimeKind::WallClock, 3600),
              "2026-12-22 09:00:05.250");
}

TEST(Range, ZoomKeepsThePointUnderTheMouseAndUndoesStepByStep) {
    ViewRange range;
    range.SetRun(0, 1000);
    EXPECT_EQ(range.Following(), ViewRange::Follow::Whole);
    range.ZoomAround(250, 0.5);
    // 250 lies a quarter into the run. Half the span is 500, and a quarter of that before 250
    // gives 125 to 625, so the point keeps its place on the screen.
    EXPECT_DOUBLE_EQ(range.Start(), 125);
    EXPECT_DOUBLE_EQ(range.End(), 625);
    range.ZoomTo(300, 310);
    EXPECT_DOUBLE_EQ(range.Span(), 10);
    EXPECT_EQ(range.Following(), ViewRange::Follow::None);
    range.Pan(-1000);
    EXPECT_DOUBLE_EQ(range.Start(), 0) << "a pan stops at the run's start";
    // The two zooms count and the pan does not, so the first Undo goes straight back to 125 to
    // 625.
    EXPECT_EQ(range.UndoDepth(), 2u);
    ASSERT_TRUE(range.Undo());
    EXPECT_DOUBLE_EQ(range.Start(), 125);
    ASSERT_TRUE(range.Undo());
    EXPECT_DOUBLE_EQ(range.Span(), 1000);
    EXPECT_FALSE(range.Undo());
}

TEST(Range, FollowsTheRunUnlessTheUserMovedIt) {
    ViewRange range;
    range.SetRun(0, 100);
    range.SetRun(0, 200);
    EXPECT_DOUBLE_EQ(range.End(), 200) << "the whole run grows";
    range.ZoomTo(150, 200);
    // A zoom that ends at the run's newest point keeps following it: when the run grows to 260 the
    // span of 50 moves along to 210.
    EXPECT_EQ(range.Following(), ViewRange::Follow::Newest);
    range.SetRun(0, 260);
    EXPECT_DOUBLE_EQ(range.Start(), 210);
    EXPECT_DOUBLE_EQ(range.End(), 260);
    // Panning back from 210 to 260 gives 180 to 230 and stops the following, so the next growth
    // leaves the end at 230.
    range.Pan(-30);
    EXPECT_EQ(range.Following(), ViewRange::Follow::None);
    range.SetRun(0, 300);
    EXPECT_DOUBLE_EQ(range.End(), 230) << "moved by the user: stays";
    range.Newest();
    EXPECT_DOUBLE_EQ(range.End(), 300);
    EXPECT_EQ(range.Following(), ViewRange::Follow::Newest);
}

} // namespace
