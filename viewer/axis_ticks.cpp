/*
 * Turns a value or time range and a width in pixels into axis ticks with labels, and formats
 * single readings, durations and instants as text. Value axes and single readings choose an SI
 * prefix by the same helpers, so both follow the same unit rules. Times are plain seconds, shifted
 * by the UTC offset for wall-clock display and then split into a day number and a clock time. No
 * state is kept between calls.
 */
#include "viewer/axis_ticks.h"

#include "viewer/civil_time.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace viewer {

namespace {

constexpr double kTimeSteps[] = {0.001, 0.002, 0.005, 0.01,   0.02,  0.05, 0.1,  0.2,
                                 0.5,   1,     2,     5,      10,    15,   30,   60,
                                 120,   300,   600,   900,    1800,  3600, 7200, 10800,
                                 21600, 43200, 86400, 172800, 604800};

// Fixed notation of a huge number can outgrow the 64 characters; to_chars then reports an error
// and the text becomes "?".
std::string Fixed(double v, int decimals) {
    std::array<char, 64> buf;
    const auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(buf.data(), end) : std::string("?");
}

// Counts up until step times a power of ten is whole within 1e-6, which absorbs binary rounding:
// 0.05 gives 2, 0.001 gives 3.
int DecimalsOf(double step) {
    int decimals = 0;
    while (decimals < 9 && std::fabs(step * std::pow(10.0, decimals) -
                                     std::round(step * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    return decimals;
}

bool TakesPrefix(std::string_view unit) {
    for (std::string_view u : {"V", "A", "Ω", "Hz", "F", "S", "W", "s"})
        if (unit == u)
            return true;
    return false;
}

// The power of ten, a multiple of three, of the prefix for values of this size.
int PrefixPower(double magnitude, std::string_view unit) {
    if (!TakesPrefix(unit) || !(magnitude > 0) || !std::isfinite(magnitude))
        return 0;
    // Rounding down keeps the scaled number at 1 or more: 0.02 has log10 of about -1.7, so the
    // power is -3 and it reads as 20 m. The clamp must match the prefix table, whose index is
    // (power + 12) / 3.
    const int p = int(std::floor(std::log10(magnitude) / 3)) * 3;
    return std::clamp(p, -12, 9);
}

std::string PrefixedUnit(int power, std::string_view unit) {
    static constexpr const char* kPrefixes[] = {"p", "n", "µ", "m", "", "k", "M", "G"};
    return std::string(kPrefixes[(power + 12) / 3]) + std::string(unit);
}

} // namespace

std::vector<Tick> TimeTicks(double t0, double t1, double pixels, double minSpacing, TimeKind kind,
                            int utcOffset, bool withDates) {
    std::vector<Tick> ticks;
    if (!(t1 > t0) || pixels <= 0)
        return ticks;
    const double perPixel = (t1 - t0) / pixels;
    double step = kTimeSteps[std::size(kTimeSteps) - 1];
    // The first step wide enough wins, so the table must stay ascending. An hour over 600 pixels
    // is 6 s per pixel; a spacing of 80 needs 480 s and takes 600.
    for (double s : kTimeSteps)
        if (s / perPixel >= minSpacing) {
            step = s;
            break;
        }
    const int decimals = step < 1 ? DecimalsOf(step) : 0;
    // Ticks are multiples of the step in displayed time, so daily ticks fall on local midnight;
    // the shift is taken off again for the tick position.
    const double shift = kind == TimeKind::WallClock ? utcOffset : 0;
    const bool dates = withDates && kind == TimeKind::WallClock;
    // No real day equals this, so the first tick gets a date when dates are on.
    std::int64_t lastDay = INT64_MIN;
    const auto first = static_cast<std::int64_t>(std::ceil((t0 + shift) / step));
    for (std::int64_t k = first; double(k) * step - shift <= t1; ++k) {
        const double shown = double(k) * step;
        // Floor, not truncation, keeps the clock time non-negative before day zero: -1 s is day
        // -1, second 86399.
        const auto day = static_cast<std::int64_t>(std::floor(shown / 86400));
        Tick tick{shown - shift, ClockOfDay(shown - double(day) * 86400, decimals), {}};
        if (dates && day != lastDay)
            tick.date = DateText(day);
        lastDay = day;
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

ValueAxis NiceValueAxis(double lo, double hi, double pixels, double minSpacing,
                        std::string_view unit) {
    ValueAxis axis;
    // Written as a negation so that NaN limits also fall back to 0..1.
    if (!(hi >= lo)) {
        lo = 0;
        hi = 1;
    }
    // Widening a flat range also keeps the logarithm of the spacing below finite.
    if (hi - lo <= 1e-9 * std::max(std::fabs(lo), std::fabs(hi))) {
        // A flat trace still gets a scale around its value.
        const double pad = lo != 0 ? std::fabs(lo) * 1e-3 : 1e-3;
        lo -= pad;
        hi += pad;
    }
    const double margin = (hi - lo) * 0.05;
    axis.lo = lo - margin;
    axis.hi = hi + margin;
    const double least = (axis.hi - axis.lo) * minSpacing / std::max(1.0, pixels);
    const double decade = std::pow(10.0, std::floor(std::log10(least)));
    axis.step = decade * 10;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (decade * m >= least) {
            axis.step = decade * m;
            break;
        }
    // A low lane still gets three ticks, at up to half the spacing asked for.
    auto count = [&](double step) {
        return std::floor(axis.hi / step) - std::ceil(axis.lo / step) + 1;
    };
    // Steps go down 10, 5, 2, 1. For 0..10 on 60 pixels with spacing 40, least is about 7.3 and
    // step 10 gives two ticks; 5 is above half of least and gives three.
    while (count(axis.step) < 3) {
        const double p = std::pow(10.0, std::floor(std::log10(axis.step) + 1e-9));
        const double m = std::round(axis.step / p);
        const double finer = m == 1 ? p / 2 : m == 2 ? p : 2 * p;
        if (finer < least / 2)
            break;
        axis.step = finer;
    }
    const int power = PrefixPower(std::max(std::fabs(axis.lo), std::fabs(axis.hi)), unit);
    const double scale = std::pow(10.0, power);
    // The step has one significant digit, so its decimals suffice for each label: 0.5 needs 1, 5
    // needs 0. The 1e-9 stops rounding noise from adding a digit.
    const int decimals = std::max(0, int(std::ceil(-std::log10(axis.step / scale) - 1e-9)));
    const std::string suffix = " " + PrefixedUnit(power, unit);
    const auto first = static_cast<std::int64_t>(std::ceil(axis.lo / axis.step));
    for (std::int64_t k = first; double(k) * axis.step <= axis.hi; ++k) {
        const double v = double(k) * axis.step;
        axis.ticks.push_back(
            {v, Fixed(std::fabs(v) < axis.step / 2 ? 0.0 : v / scale, decimals) + suffix, {}});
    }
    return axis;
}

std::string ValueText(double value, std::string_view unit) {
    if (!std::isfinite(value))
        return "no number";
    const int power = PrefixPower(std::fabs(value), unit);
    const double scaled = value / std::pow(10.0, power);
    const int whole = scaled == 0 ? 0 : int(std::floor(std::log10(std::fabs(scaled))));
    // Aims at five significant digits: 0.0123456 V becomes 12.346 mV.
    return Fixed(scaled, std::clamp(4 - whole, 0, 9)) + " " + PrefixedUnit(power, unit);
}

std::string DurationText(double seconds) {
    const char* sign = seconds < 0 ? "-" : "";
    seconds = std::fabs(seconds);
    if (seconds < 60)
        return sign + Fixed(seconds, 3) + " s";
    const auto whole = static_cast<long long>(std::floor(seconds));
    auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    if (seconds < 3600) {
        const long long minutes = whole / 60;
        const double s = seconds - 60.0 * double(minutes);
        return sign + std::to_string(minutes) + " min " + (s < 10 ? "0" : "") + Fixed(s, 1) + " s";
    }
    // From an hour up, fractions of a second are dropped: 3725.9 gives "1 h 02 min 05 s".
    return sign + std::to_string(whole / 3600) + " h " + two(whole / 60 % 60) + " min " +
           two(whole % 60) + " s";
}

std::string InstantText(double t, TimeKind kind, int utcOffset) {
    const double shown = kind == TimeKind::WallClock ? t + utcOffset : t;
    const auto day = static_cast<std::int64_t>(std::floor(shown / 86400));
    const std::string clock = ClockOfDay(shown - double(day) * 86400, 3);
    return kind == TimeKind::WallClock ? DateText(day) + " " + clock : clock;
}

} // namespace viewer
