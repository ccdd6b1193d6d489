#pragma once

#include <chrono>
#include <ctime>
#include <string>

// localtime_r of a second, false when it has none. The last second asked on each thread is
// kept: a run asks for the same second many times (each reading's clock, its row, its message).
bool LocalTimeOf(std::time_t seconds, std::tm& out);

// "2026-03-14T09:26:53.589+01:00": the machine's local time with milliseconds and its offset
// from UTC, whatever the locale, for text that other programs read (CSV, published readings).
std::string IsoLocalTimeMs(std::chrono::system_clock::time_point when);
