// When samples fall due, on a clock the test controls: a stream of frames polled every 50 ms
// with the jitter a real timer has.
#include "receiver/frame_receiver.h"
#include "tests/support/frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The meter's bytes as a port holds them between polls.
class FedReceiver : public CFrameReceiver {
public:
    std::string pending;

protected:
    std::size_t ReadWaiting(char* buffer, std::size_t maxBytes) override {
        const std::size_t n = std::min(maxBytes, pending.size());
        std::memcpy(buffer, pending.data(), n);
        pending.erase(0, n);
        return n;
    }
};

// A run of ticks: every tick is 50 ms late by up to `jitter`, as a busy event loop makes
// it, and the line is quiet during [quietFrom, quietTo).
struct Run {
    int reloadTicks;
    std::chrono::milliseconds length;
    std::chrono::milliseconds jitter = 0ms;
    std::chrono::milliseconds quietFrom = 0ms;
    std::chrono::milliseconds quietTo = 0ms;
};

// The times, from the start of the run, at which samples fell due.
std::vector<std::chrono::milliseconds> DueTimes(const Run& run) {
    FedReceiver r;
    r.m_nReloadTicks = run.reloadTicks;
    r.m_nSampleCountdown = 0; // as Start leaves it
    const auto start = CFrameReceiver::SteadyTime{} + 1000h;
    const std::string frame = MakeFrame('B', " 1.000");
    std::vector<std::chrono::milliseconds> due;
    unsigned lcg = 12345;
    std::chrono::steady_clock::duration late{};
    for (auto t = 0ms; t < run.length; t += kTickPeriod) {
        lcg = lcg * 1103515245u + 12345u;
        // Each tick is late by its own amount; a late tick does not delay the next one.
        late =
            run.jitter.count() ? std::chrono::milliseconds((lcg >> 16) % run.jitter.count()) : 0ms;
        const auto now = start + t + late;
        if (t < run.quietFrom || t >= run.quietTo)
            r.pending += frame + frame.substr(0, 12);
        r.CountDownTick(now);
        r.ReceiveFrame();
        if (r.m_bSampleDue) {
            due.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(now - start));
            r.m_bSampleDue = 0; // the decoder takes the sample
        }
    }
    return due;
}

TEST(SamplingClock, EachIntervalHoldsOnTheClockOverAnHour) {
    struct Case {
        int ticks;
        std::size_t samplesInAnHour;
    };
    const Case cases[] = {{4, 14400}, {8, 7200}, {16, 3600}, {38, 1800}, {86, 720}, {172, 360}};
    for (const Case& c : cases) {
        SCOPED_TRACE("ticks " + std::to_string(c.ticks));
        const auto due = DueTimes({c.ticks, 3600s, 7ms});
        // The first sample comes at once; then one every interval, give or take one.
        ASSERT_FALSE(due.empty());
        EXPECT_EQ(due.front(), due.front() < 50ms ? due.front() : 0ms);
        EXPECT_NEAR(static_cast<double>(due.size()), static_cast<double>(c.samplesInAnHour), 1.0);
        // No two samples closer than the interval less a tick: no second logged twice.
        const auto interval = IntervalOfTicks(c.ticks);
        for (std::size_t i = 1; i < due.size(); ++i)
            ASSERT_GT(due[i] - due[i - 1], interval - kTickPeriod) << "sample " << i;
    }
}

TEST(SamplingClock, OtherCountsCountTicks) {
    // A hand-edited count, and the one-tick command: that many ticks, whatever the clock says.
    for (int ticks : {1, 3, 7, 20}) {
        SCOPED_TRACE(ticks);
        const auto due = DueTimes({ticks, 10s, 30ms});
        ASSERT_GE(due.size(), 2u);
        EXPECT_EQ(due.size(), static_cast<std::size_t>((200 + ticks - 1) / ticks));
    }
}

TEST(SamplingClock, AQuietLineDelaysTheSampleAndTheNextBytesBringItAtOnce) {
    // "1 SEC": the line is quiet from 2.0 s to 4.5 s.
    const auto due = DueTimes({16, 8s, 0ms, 2000ms, 4500ms});
    const std::vector<std::chrono::milliseconds> want = {0ms,    1000ms, 4500ms,
                                                         5500ms, 6500ms, 7500ms};
    EXPECT_EQ(due, want);
}

TEST(SamplingClock, ACountdownLeftByTheOneTickCommandGoesOnTheClockAfterItsNextSample) {
    FedReceiver r;
    r.m_nReloadTicks = 1;
    const auto start = CFrameReceiver::SteadyTime{} + 1h;
    const std::string frame = MakeFrame('B', " 1.000");
    std::vector<int> dueTicks;
    for (int tick = 0; tick < 60; ++tick) {
        if (tick == 10)
            r.m_nReloadTicks = 16; // "1 SEC" chosen while running
        r.pending += frame;
        r.CountDownTick(start + tick * kTickPeriod);
        r.ReceiveFrame();
        if (r.m_bSampleDue)
            dueTicks.push_back(tick);
        r.m_bSampleDue = 0;
    }
    EXPECT_EQ(dueTicks, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 30, 50}));
}

} // namespace
