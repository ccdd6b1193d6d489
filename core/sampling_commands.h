#pragma once

#include "core/kelo_core.h"
#include "receiver/sampling_interval.h"
#include "resources/ids.h"

#include <chrono>
#include <cstdint>

// The Setup menu's sampling commands, one for each interval of kSamplingIntervals.
struct SamplingCommand {
    int id;
    std::chrono::milliseconds time;
    const char* display;
    std::int32_t CKeloCore::*flag;
};

inline constexpr SamplingCommand kSamplingCommands[] = {
    {ID_SAMPLING_250MSEC, std::chrono::milliseconds(250), "250 mSEC", &CKeloCore::m_bCheck250mSec},
    {ID_SAMPLING_500MSEC, std::chrono::milliseconds(500), "500 mSEC", &CKeloCore::m_bCheck500mSec},
    {ID_SAMPLING_1SEC, std::chrono::milliseconds(1000), "  1 SEC", &CKeloCore::m_bCheck1Sec},
    {ID_SAMPLING_2SEC, std::chrono::milliseconds(2000), "  2 SEC", &CKeloCore::m_bCheck2Sec},
    {ID_SAMPLING_5SEC, std::chrono::milliseconds(5000), "  5 SEC", &CKeloCore::m_bCheck5Sec},
    {ID_SAMPLING_10SEC, std::chrono::milliseconds(10000), " 10 SEC", &CKeloCore::m_bCheck10Sec},
};

// The tick count the settings file keeps for the command's interval.
constexpr int TicksOf(const SamplingCommand& command) {
    for (const SamplingInterval& i : kSamplingIntervals)
        if (i.time == command.time)
            return i.ticks;
    return 0;
}

// What older settings files hold instead: the interval in whole 50 ms ticks.
constexpr int LegacyTicksOf(const SamplingCommand& command) {
    return static_cast<int>(command.time / kTickPeriod);
}
