/*
 * Converts the two edit texts into a checked line range. ExchangeFields passes each text through
 * TakeField, which parses it and then tests its limits, and it returns at the first failure. A
 * number taken before the failure stays in the result, so callers must look at failed before they
 * use the range.
 */
#include "charts/sample_range.h"

#include "platform/blank_text.h"

#include <charconv>
#include <limits>

namespace samplerange {
namespace {

// One field: the number, then its range. False with the message when it fails.
bool TakeField(std::string_view text, std::uint32_t lo, std::uint32_t hi, std::uint32_t& value,
               std::string& message) {
    const std::optional<std::uint32_t> n = ParseUnsigned(text);
    if (!n) {
        message = kNotUnsignedMessage;
        return false;
    }
    if (*n < lo || *n > hi) {
        message = RangeMessage(lo, hi);
        return false;
    }
    value = *n;
    return true;
}

} // namespace

std::string RangeMessage(std::uint32_t lo, std::uint32_t hi) {
    return "Please enter an integer between " + UnsignedText(lo) + " and " + UnsignedText(hi) + ".";
}

std::optional<std::uint32_t> ParseUnsigned(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    std::size_t last = first;
    while (last < text.size() && text[last] >= '0' && text[last] <= '9')
        ++last;
    // No digit at the first place that is not blank: empty text ends here, and so does "-5".
    if (last == first)
        return std::nullopt;
    // Only blanks may follow the digits: "12 " is taken, "12a" and "1 2" are not.
    for (std::size_t i = last; i < text.size(); ++i)
        if (!IsBlank(text[i]))
            return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data() + first, text.data() + last, value);
    if (ec == std::errc::result_out_of_range)
        return std::numeric_limits<std::uint32_t>::max();
    return value;
}

std::string UnsignedText(std::uint32_t value) {
    // A 32-bit value has at most ten digits, so to_chars has room.
    char buf[16];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

Exchange ExchangeFields(std::string_view startText, std::string_view endText) {
    Exchange x;
    if (!TakeField(endText, kEndMin, kEndMax, x.nEnd, x.message)) {
        x.failed = Field::End;
        return x;
    }
    if (!TakeField(startText, kStartMin, kStartMax, x.nStart, x.message)) {
        x.failed = Field::Start;
        return x;
    }
    // The chart shows lines START to END - 1: a range without a line would show none.
    if (x.nStart >= x.nEnd) {
        x.failed = Field::Start;
        x.message = kStartNotBeforeEndMessage;
    }
    return x;
}

} // namespace samplerange
