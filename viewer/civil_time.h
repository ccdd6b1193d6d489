#pragma once

// Calendar dates and clock times of the viewer's seconds, by arithmetic alone: the axis and the
// files mean the time the recording wrote, not the zone of the machine that shows it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace viewer {

struct CivilDate {
    int year;
    int month; // 1..12
    int day;   // 1..31
};

std::int64_t DaysFromCivil(const CivilDate& date);
CivilDate CivilFromDays(std::int64_t days);

struct IsoTime {
    double seconds;    // since 1970, UTC
    int offsetSeconds; // east of UTC, as the text gave it
};
// "2026-12-22T09:05:07.123+01:00" (fraction and offset optional, "Z" for UTC).
std::optional<IsoTime> ParseIsoTime(std::string_view text);
// "HH:MM:SS" in digits: the seconds since midnight.
std::optional<int> ParseClock(std::string_view text);

// "HH:MM:SS" of a time of day in seconds, with `decimals` digits of the second after a point.
std::string ClockOfDay(double seconds, int decimals = 0);
// "2026-12-22" of a day number (days since 1970-01-01).
std::string DateText(std::int64_t days);

} // namespace viewer
