#pragma once

// The ticks and texts of the viewer's axes: wall-clock or log-clock time, values in SI units
// with a prefix chosen for the axis, and the texts of readouts and durations. Locale-free.

#include "viewer/row_reader.h"

#include <string>
#include <string_view>
#include <vector>

namespace viewer {

struct Tick {
    double at; // seconds (time axis) or base units (value axis)
    std::string text;
    std::string date; // "2026-12-23" on the first tick and the first of each new day, if asked
};

// Ticks at least minSpacing pixels apart on a time axis of `pixels` from t0 to t1. times are
// shifted by utcOffset for a wall clock; withDates puts the date under the first tick and the
// first of every day.
std::vector<Tick> TimeTicks(double t0, double t1, double pixels, double minSpacing, TimeKind kind,
                            int utcOffset, bool withDates);

struct ValueAxis {
    double lo = 0, hi = 0; // the range drawn
    double step = 0;
    std::vector<Tick> ticks;
};
// A value axis that holds [lo, hi] with a margin, ticks at least minSpacing pixels apart, each
// text in one prefix of the unit: "1.5 mV", "2.0 mV".
ValueAxis NiceValueAxis(double lo, double hi, double pixels, double minSpacing,
                        std::string_view unit);

// A value with five significant digits in the prefix that suits it: "1.2340 mV".
std::string ValueText(double value, std::string_view unit);
// "58.750 s", "12 min 05.0 s", "3 h 02 min 10 s".
std::string DurationText(double seconds);
// The time under a cursor: "2026-12-22 09:05:07.250" for a wall clock, "09:05:07.250" else.
std::string InstantText(double t, TimeKind kind, int utcOffset);

} // namespace viewer
