#pragma once

// Limits: a low and a high value for each function that measures a quantity, and the verdict
// on a logged reading against them. Values are in the function's unit without prefix (volts,
// ohms, amperes), as the user types them with SI prefixes ("4.75", "990", "1k", "10m").

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class LimitState {
    None, // no limits for this reading: they are off, none are set for its function, or it
          // is a diode's state word or a logic level
    In,
    Low,
    High,
};

// "in", "low", "high", or empty for None: the word of the data files and messages.
std::string_view LimitWord(LimitState state);
// "IN", "LOW", "HIGH", or empty: the window's limit pane.
std::string_view LimitPaneText(LimitState state);

// A function that limits can hold, with its unit as the window shows it (UTF-8) and the word
// of its keys in the settings file.
struct LimitRow {
    char chLetter;        // the function letter of the meter's frame
    std::string_view key; // "DCV": keys "DCV Low" and "DCV High" of [Limits]
    std::string_view unit;
};
inline constexpr std::size_t kLimitRowCount = 16;
std::span<const LimitRow, kLimitRowCount> LimitRows();
// The row of a function label (padded or trimmed); nullptr for the diode, logic, set-up and
// self-test functions and for a label the meter does not send.
const LimitRow* LimitRowOfLabel(std::string_view label);
// The function label of a row, trimmed: "DCV", "mV [DC]/HI-Z".
std::string_view LimitRowLabel(const LimitRow& row);

// Either end may be missing; a band with neither holds no limits.
struct LimitBand {
    std::optional<double> low;
    std::optional<double> high;
    bool IsSet() const { return low.has_value() || high.has_value(); }
    bool operator==(const LimitBand&) const = default;
};

struct Limits {
    bool bEnabled = false;
    bool bBeep = false; // the system's beep once when a reading goes out
    std::array<LimitBand, kLimitRowCount> bands{};

    // The band of a function while limits are on; none when they are off or it has none.
    std::optional<LimitBand> BandOfLabel(std::string_view label) const;
    bool operator==(const Limits&) const = default;
};

// The verdict on a value in the band's unit. An over-range reading is out: above, or below
// for a negative one.
LimitState JudgeValue(const LimitBand& band, std::optional<double> value, bool overRange,
                      bool negative);
// The verdict on a 67-byte log line: its function's band, its value in the band's unit. A
// reading the meter shows at its negative full scale is taken as a negative over-range.
LimitState JudgeLogLine(const Limits& limits, std::string_view logLine, bool overRange);
// The band in the numbers the line's value text shows (its prefix, its temperature scale):
// what a chart of such lines draws. None when limits do not hold for the line's function.
std::optional<LimitBand> BandAsShown(const Limits& limits, std::string_view logLine);

// A limit as typed: empty (no limit), or a number with an optional SI prefix and an optional
// unit, which must be the row's ("4.75", "4.75 V", "1k", "1 kΩ", "10m", "4.7µ").
struct ParsedLimit {
    bool ok = false;
    std::optional<double> value; // none for an empty text
    std::string error;           // a sentence, when not ok
};
ParsedLimit ParseLimitText(std::string_view text, const LimitRow& row, std::string_view end);

// The texts of one row as typed, and their check: a sentence for the first fault (a text that
// does not parse, a low above the high), empty when both are sound.
struct LimitTexts {
    std::string low;
    std::string high;
    bool operator==(const LimitTexts&) const = default;
};
std::string CheckLimitTexts(const LimitRow& row, const LimitTexts& texts, LimitBand& band);
