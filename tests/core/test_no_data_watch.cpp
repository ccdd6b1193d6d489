// The hint of a silent device, on a clock the test moves itself.
#include "core/no_data_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Shown {
    std::vector<std::string> texts;
    CNoDataWatch watch{[this](std::string_view text) { texts.emplace_back(text); }};
};

TEST(NoDataWatch, FiveSilentSecondsShowTheHintOnceAndTheFirstByteTakesItAway) {
    Shown s;
    const auto t0 = CNoDataWatch::Clock::time_point{} + 1h;
    s.watch.Start("/dev/ttyUSB0", t0);
    s.watch.OnPoll(0, t0 + 4999ms);
    EXPECT_TRUE(s.texts.empty());
    s.watch.OnPoll(0, t0 + 5000ms);
    s.watch.OnPoll(0, t0 + 9000ms);
    ASSERT_EQ(s.texts.size(), 1u);
    EXPECT_EQ(s.texts[0], CNoDataWatch::HintText("/dev/ttyUSB0"));
    EXPECT_EQ(s.texts[0],
              "No data comes from /dev/ttyUSB0. Is the meter's RS-232 output switched on, and is "
              "the cable plugged in at both ends?");
    EXPECT_TRUE(s.watch.Shown());
    s.watch.OnPoll(1, t0 + 9050ms);
    ASSERT_EQ(s.texts.size(), 2u);
    EXPECT_EQ(s.texts[1], "") << "taken away";
    // Once data came, a meter falling silent later is no case for this hint.
    s.watch.OnPoll(1, t0 + 60s);
    EXPECT_EQ(s.texts.size(), 2u);
}

TEST(NoDataWatch, DataInTimeShowsNothingAndTheEndOfTheRunHidesIt) {
    Shown s;
    const auto t0 = CNoDataWatch::Clock::time_point{} + 1h;
    s.watch.Start("/dev/ttyS0", t0);
    s.watch.OnPoll(26, t0 + 100ms);
    s.watch.OnPoll(26, t0 + 10s);
    EXPECT_TRUE(s.texts.empty());

    s.watch.Start("/dev/ttyS0", t0 + 20s);
    s.watch.OnPoll(0, t0 + 26s);
    ASSERT_EQ(s.texts.size(), 1u);
    s.watch.OnRunEnded();
    ASSERT_EQ(s.texts.size(), 2u);
    EXPECT_EQ(s.texts[1], "");
    s.watch.OnPoll(0, t0 + 60s);
    EXPECT_EQ(s.texts.size(), 2u) << "no run, no hint";
    s.watch.OnRunEnded();
    EXPECT_EQ(s.texts.size(), 2u) << "nothing shown, nothing to hide";

    // A new run starts its own count and takes an old hint away first.
    s.watch.Start("/dev/ttyS1", t0 + 70s);
    s.watch.OnPoll(0, t0 + 75s);
    s.watch.Start("/dev/ttyS2", t0 + 76s);
    ASSERT_EQ(s.texts.size(), 4u);
    EXPECT_EQ(s.texts[3], "");
}

} // namespace
