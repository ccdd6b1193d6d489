#pragma once

#include <chrono>
#include <string>

// "2026-03-14T09:26:53.589+01:00": the machine's local time with milliseconds and its offset
// from UTC, whatever the locale, for text that other programs read (CSV, published readings).
std::string IsoLocalTimeMs(std::chrono::system_clock::time_point when);
