#include "platform/decimal.h"

#include "platform/blank_text.h"
#include "platform/tick_path.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace {

// The texts the meter sends: a few digits with at most one point, and no exponent. Such a
// number is an integer of at most 15 digits over a power of ten up to 1e15, both exact in a
// double, so the one rounding of their quotient is the one from_chars makes. Anything else is
// left to from_chars.
KELO_TICK std::optional<double> ShortDecimal(std::string_view s) {
    constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr int kMaxDigits = 15;
    std::int64_t mantissa = 0;
    int digits = 0;
    int fraction = -1; // digits behind the point, once there is one
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            if (++digits > kMaxDigits)
                return std::nullopt;
            mantissa = mantissa * 10 + (c - '0');
            if (fraction >= 0)
                ++fraction;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else {
            break;
        }
    }
    if (digits == 0 || (i < s.size() && (s[i] == 'e' || s[i] == 'E')))
        return std::nullopt;
    return static_cast<double>(mantissa) / kPowersOfTen[std::max(fraction, 0)];
}

} // namespace

KELO_TICK double ParseDecimal(const char* text, std::size_t maxLen) {
    std::size_t len = 0;
    while (len < maxLen && text[len] != '\0')
        ++len;
    std::string_view s(text, len);

    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // from_chars takes neither a '+' nor a second sign; the text must go on with a digit or
    // a point here, or it has no number in it.
    if (i >= s.size() || !(s[i] == '.' || (s[i] >= '0' && s[i] <= '9')))
        return negative ? -0.0 : 0.0;

    if (const std::optional<double> value = ShortDecimal(s.substr(i)))
        return negative ? -*value : *value;
    double value = 0.0;
    const char* first = s.data() + i;
    const char* last = s.data() + s.size();
    auto [stop, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::invalid_argument)
        return negative ? -0.0 : 0.0;
    if (ec == std::errc::result_out_of_range) {
        // Like strtod: huge for a too-large magnitude, zero for a too-small one.
        bool tiny = false;
        for (const char* p = first; p < stop; ++p)
            if ((*p == 'e' || *p == 'E') && p + 1 < stop && p[1] == '-')
                tiny = true;
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

std::string FormatFixed(double value, int precision, int width) {
    // The largest double has 309 digits before the point; with sign and point that leaves room for
    // 89 decimals.
    char buf[400];
    std::string out;
    if (std::isnan(value)) {
        out = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        out = value < 0 ? "-inf" : "inf";
    } else {
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                       precision < 0 ? 6 : precision);
        out = ec == std::errc() ? std::string(buf, end) : std::string("0");
    }
    // Testing width first keeps a negative one from turning huge in the cast. 2.5 with precision 2
    // and width 6 becomes two blanks and "2.50"; longer text is not cut.
    if (width > 0 && out.size() < static_cast<std::size_t>(width))
        out.insert(0, static_cast<std::size_t>(width) - out.size(), ' ');
    return out;
}

KELO_TICK float NarrowToFloat(double value) {
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}
