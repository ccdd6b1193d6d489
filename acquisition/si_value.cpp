/*
 * Turns a logged meter line into a reading in base units, and typed numbers with an SI prefix into
 * doubles. SiReadingOfLogLine splits the line, lets ReadUnitField find the power of ten, the unit
 * and the coupling, then has ShiftedDecimal move the decimal point within the text. The double is
 * parsed from that shifted text, so both forms of the number agree. PrefixExponent is the one
 * table of prefix letters, shared by the log and the typed numbers. Nothing is kept between calls.
 */
#include "acquisition/si_value.h"

#include "acquisition/log_line.h"
#include "acquisition/meter_reading.h"
#include "platform/text_codec.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace {

constexpr char kOmegaWin1253 = static_cast<char>(0xD9);

struct UnitRow {
    std::string_view written; // the unit as the log carries it, after the prefix, upper case
    std::string_view unit;
    std::string_view coupling;
};

// The meter writes the coupling into the unit ("Vac", "ADC"), in either case.
constexpr std::array<UnitRow, 14> kUnits = {{
    {"V", "V", ""},
    {"VAC", "V", "AC"},
    {"VDC", "V", "DC"},
    {"A", "A", ""},
    {"AAC", "A", "AC"},
    {"ADC", "A", "DC"},
    {"OHM", "\u03A9", ""},
    {"\xD9", "\u03A9", ""},
    {"S", "S", ""},
    {"F", "F", ""},
    {"HZ", "Hz", ""},
    {"PA", "Pa", ""},
    {"%RH", "%", ""},
    {"DB", "dB", ""},
}};

// Folds ASCII letters only, whatever the locale, so a byte such as 0xD9 comes through unchanged
// and can still match its row.
std::string Upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return out;
}

// The whole text must match after folding: "Hz" finds "HZ", "VDCX" finds nothing. The pointer is
// into the constant table, so it stays valid.
const UnitRow* FindUnit(std::string_view written) {
    const std::string key = Upper(written);
    for (const UnitRow& row : kUnits)
        if (row.written == key)
            return &row;
    return nullptr;
}

// The unit field's prefix exponent, unit and coupling; a unit the table lacks passes as written.
void ReadUnitField(std::string_view field, int& exponent, SiReading& out) {
    exponent = 0;
    if (field.empty())
        return;
    // A degree sign stands where a prefix would, so temperatures are settled here with exponent 0;
    // a scale other than C or F leaves the unit empty.
    if (field.front() == kDegreeSign) {
        const std::string_view scale = TrimmedField(field.substr(1));
        if (scale == "C" || scale == "F")
            out.unit = "\u00B0" + std::string(scale);
        return;
    }
    std::string_view rest = TrimmedField(field);
    // The first letter counts as a prefix only when a listed unit follows: "mVDC" gives -3 and
    // "VDC", "pA" gives -12 and "A", while "Pa" stays whole since 'P' is no prefix.
    if (const std::optional<int> e = PrefixExponent(field.front()); e && field.size() > 1) {
        const std::string_view afterPrefix = TrimmedField(field.substr(1));
        if (FindUnit(afterPrefix) || field.front() == ' ') {
            exponent = *e;
            rest = afterPrefix;
        }
    }
    if (const UnitRow* row = FindUnit(rest)) {
        out.unit = row->unit;
        out.coupling = row->coupling;
    } else {
        out.unit = Win1253ToUtf8(rest);
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<int> PrefixExponent(char prefix) {
    switch (prefix) {
    case 'p':
        return -12;
    case 'n':
        return -9;
    case 'u':
    case kMicroSign:
        return -6;
    case 'm':
        return -3;
    case ' ':
        return 0;
    case 'k':
    case 'K':
        return 3;
    case 'M':
        return 6;
    case 'G':
        return 9;
    default:
        return std::nullopt;
    }
}

std::optional<double> PrefixFactor(char prefix) {
    const std::optional<int> e = PrefixExponent(prefix);
    if (!e)
        return std::nullopt;
    return std::pow(10.0, *e);
}

// Works on characters, not on a double, so trailing zeros survive. The point is taken out and its
// new place counted from the left of the digits: in "1.234" with -3 it moves from 1 to -2, so two
// zeros go between "0." and "1234".
std::string ShiftedDecimal(std::string_view plain, int exponent) {
    std::string sign;
    if (!plain.empty() && plain.front() == '-') {
        sign = "-";
        plain.remove_prefix(1);
    }
    const std::size_t point = plain.find('.');
    std::string digits(plain.substr(0, point));
    if (point != std::string_view::npos)
        digits += plain.substr(point + 1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit) ||
        digits.size() + (point != std::string_view::npos ? 1 : 0) != plain.size())
        return {};
    const long whole = static_cast<long>(point == std::string_view::npos ? plain.size() : point);
    const long newPoint = whole + exponent;
    const long count = static_cast<long>(digits.size());
    std::string out;
    if (newPoint <= 0)
        out = "0." + std::string(static_cast<std::size_t>(-newPoint), '0') + digits;
    else if (newPoint >= count)
        out = digits + std::string(static_cast<std::size_t>(newPoint - count), '0');
    else
        out = digits.substr(0, static_cast<std::size_t>(newPoint)) + "." +
              digits.substr(static_cast<std::size_t>(newPoint));
    // Leading zeros of the whole part carry no shown digit.
    const std::size_t firstKept = std::min(out.find_first_not_of('0'), out.size() - 1);
    // When the first character kept would be the point, the zero before it stays: "00.12" becomes
    // "0.12". A text of zeros alone keeps its last one.
    out.erase(0, out[firstKept] == '.' ? firstKept - 1 : firstKept);
    return sign + out;
}

std::optional<double> ParseSiNumber(std::string_view text) {
    text = TrimmedField(text);
    int exponent = 0;
    constexpr std::string_view kMicroUtf8 = "\xC2\xB5";
    // Tested before the single-byte prefixes: this suffix ends in the byte 0xB5, and cutting that
    // alone would leave 0xC2 behind the digits.
    if (text.ends_with(kMicroUtf8)) {
        exponent = -6;
        text.remove_suffix(kMicroUtf8.size());
    } else if (!text.empty() && !IsDigit(text.back()) && text.back() != '.') {
        const std::optional<int> e = PrefixExponent(text.back());
        if (!e || text.back() == ' ')
            return std::nullopt;
        exponent = *e;
        text.remove_suffix(1);
    }
    // from_chars takes a minus but no plus, so one plus is dropped here; "+-5" keeps its plus and
    // is refused.
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    value *= std::pow(10.0, exponent);
    // Scaling can overflow: "1e308k" parses, but is infinite once multiplied.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

SiReading SiReadingOfLogLine(std::string_view logLine) {
    const LogLineFields f = ReadLogLine(logLine);
    SiReading out;
    int exponent = 0;
    ReadUnitField(f.unit, exponent, out);
    if (TrimmedField(f.label) == "LOGIC") {
        // Lo, Mid and Hi are states, not volts.
        out.unit.clear();
        out.coupling.clear();
        return out;
    }
    if (f.valueField == " OVER ")
        return out;
    const std::string plain = PlainNumberText(f.valueField);
    if (plain.empty())
        return out;
    out.valueText = ShiftedDecimal(plain, exponent);
    double value = 0;
    const auto [end, ec] =
        std::from_chars(out.valueText.data(), out.valueText.data() + out.valueText.size(), value);
    // Value and text are set together or not at all; an empty text from ShiftedDecimal fails to
    // parse and ends in the else.
    if (ec == std::errc() && end == out.valueText.data() + out.valueText.size())
        out.value = value;
    else
        out.valueText.clear();
    return out;
}

std::string SiValueText(const SiReading& reading) {
    return reading.value ? reading.valueText : std::string();
}
