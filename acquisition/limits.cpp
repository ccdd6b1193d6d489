/*
 * Turns limits typed by the user into bands of numbers and sets logged readings against them.
 * CheckLimitTexts makes a row's two texts into one LimitBand in the row's unit without prefix, and
 * BandOfLabel finds a band by the position of its row in kRows. JudgeLogLine and BandAsShown both
 * go from a line's label to its band, then convert in opposite directions: the first brings the
 * reading to the band's unit, the second brings the band to the line's prefix and temperature
 * scale. The tables are constant and no call leaves state behind here.
 */
#include "acquisition/limits.h"

#include "acquisition/function_table.h"
#include "acquisition/log_line.h"
#include "acquisition/meter_reading.h"
#include "acquisition/si_value.h"
#include "platform/blank_text.h"
#include "platform/tick_path.h"

#include <algorithm>
#include <cctype>

namespace {

// A row's position is also the index of its band in Limits::bands, so reordering rows gives stored
// bands to other functions. Each unit must equal the first spelling of a group in kUnitSpellings,
// or IsUnit refuses it in every spelling.
constexpr LimitRow kRows[] = {
    {'A', "ACV", "V"},        {'B', "DCV", "V"},        {'C', "mVAC", "V"},
    {'D', "mVDC", "V"},       {'E', "OHM", "\u03a9"},   {'F', "nS", "S"},
    {'H', "CAP", "F"},        {'I', "mAAC", "A"},       {'J', "mADC", "A"},
    {'K', "20AAC", "A"},      {'L', "20ADC", "A"},      {'N', "SIGNAL", "Hz"},
    {'O', "TEMP", "\u00b0C"}, {'P', "HUMIDITY", "%RH"}, {'Q', "PRESSURE", "Pa"},
    {'R', "AUXA", "A"},
};
static_assert(std::size(kRows) == kLimitRowCount);

// Other spellings a user types for a unit; the first of each group is the row's own.
constexpr std::string_view kUnitSpellings[][4] = {
    {"V"},
    {"\u03a9", "\u2126", "ohm", "ohms"},
    {"S"},
    {"F"},
    {"A"},
    {"Hz"},
    {"\u00b0C", "C", "degC"},
    {"%RH", "%"},
    {"Pa"},
};

bool SameAsciiText(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        // The casts matter for the bytes of the ohm and degree signs: where char is signed they
        // are negative, which tolower does not accept.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The row's unit in any of its spellings, or when unit is empty, any known unit.
bool IsUnit(std::string_view text, std::string_view unit) {
    for (const auto& spellings : kUnitSpellings) {
        if (!unit.empty() && spellings[0] != unit)
            continue;
        // Groups with fewer than four spellings end in empty views; without the skip an empty text
        // would count as a unit.
        for (std::string_view s : spellings)
            if (!s.empty() && SameAsciiText(text, s))
                return true;
    }
    return false;
}

std::string Quote(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Opens the sentences of ParseLimitText: "DCV, low limit: " for the DCV row and end "low".
std::string FieldName(const LimitRow& row, std::string_view end) {
    return std::string(LimitRowLabel(row)) + ", " + std::string(end) + " limit: ";
}

// The meter shows a reading beyond its negative full scale as that scale: -3999 counts.
bool AtNegativeFullScale(std::string_view valueText) {
    // A state word or " OVER " comes back empty, so only a number with a minus sign goes on.
    const std::string plain = PlainNumberText(valueText);
    if (plain.empty() || plain.front() != '-')
        return false;
    // The digits are read as counts with the point left out, so "-3.999" and "-399.9" both give
    // 3999, while "-3.998" gives 3998 and stays an ordinary reading.
    long counts = 0;
    for (char c : plain)
        if (c >= '0' && c <= '9')
            counts = counts * 10 + (c - '0');
    return counts >= 3999;
}

bool ShowsFahrenheit(const LimitRow& row, std::string_view logLine) {
    // The unit field begins with the prefix, so the scale letter is its second character. The row
    // letter is tested too because farads have an 'F' in the same place.
    const std::string_view unit = ReadLogLine(logLine).unit;
    return row.chLetter == 'O' && unit.size() > 1 && unit[1] == 'F';
}

} // namespace

KELO_TICK std::string_view LimitWord(LimitState state) {
    switch (state) {
    case LimitState::In:
        return "in";
    case LimitState::Low:
        return "low";
    case LimitState::High:
        return "high";
    case LimitState::None:
        break;
    }
    return {};
}

std::string_view LimitPaneText(LimitState state) {
    switch (state) {
    case LimitState::In:
        return "IN";
    case LimitState::Low:
        return "LOW";
    case LimitState::High:
        return "HIGH";
    case LimitState::None:
        break;
    }
    return {};
}

std::span<const LimitRow, kLimitRowCount> LimitRows() {
    return kRows;
}

// The function table's label wins; the settings key stands in only when the table has no row for
// the letter.
std::string_view LimitRowLabel(const LimitRow& row) {
    const FunctionRow* f = FindFunctionRow(row.chLetter);
    return f ? TrimmedField(f->label) : row.key;
}

// The result points into kRows itself, which BandOfLabel relies on to work out an index. An empty
// or blank label finds no row.
const LimitRow* LimitRowOfLabel(std::string_view label) {
    // A log line carries its label with the micro sign where the table has 'u'.
    std::string wanted(TrimmedField(label));
    std::replace(wanted.begin(), wanted.end(), kMicroSign, 'u');
    for (const LimitRow& row : kRows)
        if (!wanted.empty() && LimitRowLabel(row) == wanted)
            return &row;
    return nullptr;
}

KELO_TICK std::optional<LimitBand> Limits::BandOfLabel(std::string_view label) const {
    const LimitRow* row = bEnabled ? LimitRowOfLabel(label) : nullptr;
    if (!row)
        return std::nullopt;
    const LimitBand& band = bands[static_cast<std::size_t>(row - kRows)];
    if (!band.IsSet())
        return std::nullopt;
    return band;
}

LimitState JudgeValue(const LimitBand& band, std::optional<double> value, bool overRange,
                      bool negative) {
    if (!band.IsSet())
        return LimitState::None;
    // Decided before the value is looked at, since an over-range reading is out even when it has
    // no value, and whichever end of the band is set.
    if (overRange)
        return negative ? LimitState::Low : LimitState::High;
    if (!value)
        return LimitState::None;
    // Both comparisons are strict, so a value equal to a limit is in: with limits 1 and 5, the
    // value 5 gives In.
    if (band.low && *value < *band.low)
        return LimitState::Low;
    if (band.high && *value > *band.high)
        return LimitState::High;
    return LimitState::In;
}

KELO_TICK LimitState JudgeLogLine(const Limits& limits, std::string_view logLine, bool overRange) {
    const LogLineFields fields = ReadLogLine(logLine);
    const std::optional<LimitBand> band = limits.BandOfLabel(fields.label);
    if (!band)
        return LimitState::None;
    const bool negative = TrimmedField(fields.valueText).starts_with('-');
    // With a low limit of -5 a line showing "-3.999" is still Low, because the true value may lie
    // beyond what the meter can show.
    overRange = overRange || AtNegativeFullScale(fields.valueText);
    std::optional<double> value = SiReadingOfLogLine(logLine).value;
    // A band was found for this label, so its row exists and the pointer is not null. Bands hold
    // Celsius: a reading of 212 becomes 100 before it is judged.
    if (value && ShowsFahrenheit(*LimitRowOfLabel(fields.label), logLine))
        *value = (*value - 32.0) * 5.0 / 9.0;
    return JudgeValue(*band, value, overRange, negative);
}

std::optional<LimitBand> BandAsShown(const Limits& limits, std::string_view logLine) {
    const LogLineFields fields = ReadLogLine(logLine);
    std::optional<LimitBand> band = limits.BandOfLabel(fields.label);
    if (!band)
        return std::nullopt;
    const bool fahrenheit = ShowsFahrenheit(*LimitRowOfLabel(fields.label), logLine);
    char prefix = fields.unit.empty() ? ' ' : fields.unit.front();
    // The composed line carries the micro sign where the factor lookup is given 'u'.
    if (prefix == kMicroSign)
        prefix = 'u';
    // A prefix without a factor counts as 1, which leaves the limit as it is.
    const double factor = fahrenheit ? 1.0 : PrefixFactor(prefix).value_or(1.0);
    // Only the local copy of the band changes, and a missing end stays missing. A limit of 4750 on
    // a line with prefix k becomes 4.75; 100 on a Fahrenheit line becomes 212.
    for (std::optional<double>* end : {&band->low, &band->high}) {
        if (*end)
            **end = fahrenheit ? **end * 9.0 / 5.0 + 32.0 : **end / factor;
    }
    return band;
}

ParsedLimit ParseLimitText(std::string_view text, const LimitRow& row, std::string_view end) {
    ParsedLimit out;
    text = Trim(text);
    if (text.empty()) {
        out.ok = true;
        return out;
    }
    // Tested first, because "4,75" would otherwise split into the number 4 and the rest ",75" and
    // be reported as an unknown unit.
    if (text.find(',') != std::string_view::npos) {
        out.error = FieldName(row, end) + Quote(text) +
                    " is not a number: write the decimal point as a point, as in 4.75.";
        return out;
    }
    const std::size_t numberEnd = text.find_first_not_of("+-0123456789.");
    const std::string_view number = text.substr(0, numberEnd);
    // With nothing after the number numberEnd is npos, and substr from there would throw.
    const std::string_view rest =
        Trim(numberEnd == std::string_view::npos ? std::string_view() : text.substr(numberEnd));
    if (number.find_first_of("0123456789") == std::string_view::npos || !ParseSiNumber(number)) {
        out.error = FieldName(row, end) + Quote(text) +
                    " is not a number. Write it as 4.75, 990, 1k or 10m.";
        return out;
    }
    // The prefix is whatever the SI number takes of the rest; the unit, if any, follows it.
    std::string_view otherUnit;
    // Tries ever longer prefixes until what remains is empty or the row's unit. For "10mV" in a
    // volt row, k = 0 leaves "mV", which is no unit; k = 1 reads "10m" and leaves "V", so the
    // value is 0.01.
    for (std::size_t k = 0; k <= rest.size(); ++k) {
        const std::optional<double> value =
            ParseSiNumber(std::string(number) + std::string(rest.substr(0, k)));
        const std::string_view unit = Trim(rest.substr(k));
        if (!value)
            continue;
        if (unit.empty() || IsUnit(unit, row.unit)) {
            out.ok = true;
            out.value = value;
            return out;
        }
        // Kept only for the message: "5 A" in a volt row is told as being in A rather than as an
        // unknown unit.
        if (otherUnit.empty() && IsUnit(unit, {}))
            otherUnit = unit;
    }
    if (!otherUnit.empty())
        out.error = FieldName(row, end) + Quote(text) + " is in " + std::string(otherUnit) +
                    ", but this field takes " + std::string(row.unit) + ".";
    else
        out.error = FieldName(row, end) + Quote(text) + " has an unknown prefix or unit " +
                    Quote(rest) + ". The prefixes are n, u (or \u00b5), m, k and M.";
    return out;
}

// The band is written only when both texts pass; after an error it still holds what the caller had
// in it.
std::string CheckLimitTexts(const LimitRow& row, const LimitTexts& texts, LimitBand& band) {
    const ParsedLimit low = ParseLimitText(texts.low, row, "low");
    if (!low.ok)
        return low.error;
    const ParsedLimit high = ParseLimitText(texts.high, row, "high");
    if (!high.ok)
        return high.error;
    // Compared as values, not as typed: "990" below "1k" passes, since 990 is less than 1000.
    // Equal limits pass too.
    if (low.value && high.value && *low.value > *high.value)
        return std::string(LimitRowLabel(row)) + ": the low limit " + Quote(Trim(texts.low)) +
               " is above the high limit " + Quote(Trim(texts.high)) + ".";
    band = LimitBand{low.value, high.value};
    return {};
}
