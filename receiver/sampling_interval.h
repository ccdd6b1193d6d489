#pragma once

#include <chrono>

// The sampling intervals the program offers. The settings file keeps their tick counts, which
// were the old platform's coarse timer's way to reach each interval; the clock keeps the time.
struct SamplingInterval {
    int ticks;
    std::chrono::milliseconds time;
};

inline constexpr SamplingInterval kSamplingIntervals[] = {
    {4, std::chrono::milliseconds(250)},   {8, std::chrono::milliseconds(500)},
    {16, std::chrono::milliseconds(1000)}, {38, std::chrono::milliseconds(2000)},
    {86, std::chrono::milliseconds(5000)}, {172, std::chrono::milliseconds(10000)},
};

// The time a tick count of the intervals stands for; zero for any other count, which counts
// 50 ms ticks as it stands.
constexpr std::chrono::milliseconds IntervalOfTicks(int ticks) {
    for (const SamplingInterval& i : kSamplingIntervals)
        if (i.ticks == ticks)
            return i.time;
    return std::chrono::milliseconds(0);
}

inline constexpr std::chrono::milliseconds kTickPeriod(50);
