#include "platform/decimal.h"

#include "platform/blank_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

double ParseDecimal(const char* text, std::size_t maxLen) {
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
    if (width > 0 && out.size() < static_cast<std::size_t>(width))
        out.insert(0, static_cast<std::size_t>(width) - out.size(), ' ');
    return out;
}

float NarrowToFloat(double value) {
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}
