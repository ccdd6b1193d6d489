/*
 * Converts between calendar dates, clock texts and plain counts of days or seconds, by arithmetic
 * alone. Parsing reads digits at fixed positions, checks them, and adds the clock's seconds to the
 * day count; a failed check gives nullopt, not a partial time. Formatting goes the other way, from
 * a day number or a second of the day to text. No state is kept between calls.
 */
#include "viewer/civil_time.h"

#include <charconv>
#include <cmath>

namespace viewer {

// The year is counted from March, so that a leap day comes last and shifts no month after it.
// 1970-01-01 is day 306 of year 1969: era 4, year 369 in it, 135080 days into the era, and 4 *
// 146097 + 135080 - 719468 = 0.
std::int64_t DaysFromCivil(const CivilDate& date) {
    const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    // Division rounds toward zero; taking off 399 first makes it round down for negative years,
    // which keeps yoe within 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const auto m = static_cast<unsigned>(date.month);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + unsigned(date.day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilDate CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. On the last day of an era this is (146096 -
    // 100 + 4 - 1) / 365 = 399; without the last term it would be 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const auto year = static_cast<int>(std::int64_t(yoe) + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

namespace {

// Exactly n digits at text[at]; -1 otherwise.
int Digits(std::string_view text, std::size_t at, std::size_t n) {
    if (at + n > text.size())
        return -1;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

bool Is(std::string_view text, std::size_t at, char c) {
    return at < text.size() && text[at] == c;
}

// "HH:MM:SS" at text[at], checked.
std::optional<int> ClockAt(std::string_view text, std::size_t at) {
    const int h = Digits(text, at, 2), m = Digits(text, at + 3, 2), s = Digits(text, at + 6, 2);
    // A second of 60 passes, as a leap second is written: 23:59:60 gives 86400.
    if (h < 0 || m < 0 || s < 0 || !Is(text, at + 2, ':') || !Is(text, at + 5, ':') || h > 23 ||
        m > 59 || s > 60)
        return std::nullopt;
    return h * 3600 + m * 60 + s;
}

} // namespace

std::optional<int> ParseClock(std::string_view text) {
    if (text.size() != 8)
        return std::nullopt;
    return ClockAt(text, 0);
}

std::optional<IsoTime> ParseIsoTime(std::string_view text) {
    const int y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2);
    if (y < 0 || mo < 1 || mo > 12 || d < 1 || d > 31 || !Is(text, 4, '-') || !Is(text, 7, '-') ||
        !Is(text, 10, 'T'))
        return std::nullopt;
    const std::optional<int> clock = ClockAt(text, 11);
    if (!clock)
        return std::nullopt;
    std::size_t at = 19;
    double fraction = 0;
    if (Is(text, at, '.')) {
        double scale = 0.1;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
        }
    }
    int offset = 0;
    if (Is(text, at, 'Z')) {
        ++at;
    } else if (Is(text, at, '+') || Is(text, at, '-')) {
        const int oh = Digits(text, at + 1, 2), om = Digits(text, at + 4, 2);
        if (oh < 0 || om < 0 || oh > 18 || om > 59 || !Is(text, at + 3, ':'))
            return std::nullopt;
        offset = (oh * 3600 + om * 60) * (text[at] == '-' ? -1 : 1);
        at += 6;
    }
    if (at != text.size())
        return std::nullopt;
    // The offset counts east of UTC, so it is taken off: 09:05:07+01:00 is 08:05:07 UTC.
    const double local = double(DaysFromCivil({y, mo, d})) * 86400.0 + *clock + fraction;
    return IsoTime{local - offset, offset};
}

namespace {

void Two(std::string& out, long v) {
    out += char('0' + v / 10 % 10);
    out += char('0' + v % 10);
}

} // namespace

std::string ClockOfDay(double seconds, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // Rounded before the split into fields, so that a carry reaches the minutes: 59.9996 at three
    // decimals is 60000 units, "00:01:00.000".
    auto units = static_cast<long long>(std::floor(seconds * scale + 0.5));
    const auto perDay = static_cast<long long>(86400 * scale);
    // Brings negative times into the day, -1 to 23:59:59, and wraps a time rounded up to 86400 to
    // 00:00:00.
    units = ((units % perDay) + perDay) % perDay;
    const auto whole = static_cast<long>(units / static_cast<long long>(scale));
    std::string out;
    Two(out, whole / 3600);
    out += ':';
    Two(out, whole / 60 % 60);
    out += ':';
    Two(out, whole % 60);
    if (decimals > 0) {
        std::string frac = std::to_string(units % static_cast<long long>(scale));
        out += '.';
        // Keeps the leading zeros that to_string drops: 50 thousandths are ".050".
        out.append(std::size_t(decimals) - frac.size(), '0');
        out += frac;
    }
    return out;
}

std::string DateText(std::int64_t days) {
    const CivilDate date = CivilFromDays(days);
    std::string out = std::to_string(date.year);
    out += '-';
    Two(out, date.month);
    out += '-';
    Two(out, date.day);
    return out;
}

} // namespace viewer
