#pragma once

#include "acquisition/function_table.h"
#include "acquisition/log_record.h"
#include "acquisition/meter_reading.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// Character positions of the LogLine: only the writer and ReadLogLine use them in the program.
namespace logline {
constexpr std::size_t kTime = 1;        // 8, HH:MM:SS
constexpr std::size_t kValueField = 15; // 6, value, state word or " OVER "
constexpr std::size_t kUnit = 21;       // 4
constexpr std::size_t kAuxValue = 30;   // 6
constexpr std::size_t kAuxUnit = 36;    // 4
constexpr std::size_t kLabel = 41;      // 20
constexpr std::size_t kValueText = 61;  // 6, never " OVER "
} // namespace logline

// A LogLine read back by its columns. Each field views the line; a damaged line that ends early
// gives fields cut short or empty.
struct LogLineFields {
    std::string_view time;       // HH:MM:SS
    std::string_view valueField; // the value, a state word or " OVER "
    std::string_view unit;       // prefix and unit
    std::string_view auxValue;
    std::string_view auxUnit;
    std::string_view label;     // the function label, 20 characters
    std::string_view valueText; // the value as the meter sent it, never " OVER "
};
LogLineFields ReadLogLine(std::string_view line);
// A field without the blanks and NULs that pad it.
std::string_view TrimmedField(std::string_view field);
// The meter's value text as a plain decimal number: the blanks and a leading '+' go, "-.5"
// becomes "-0.5" and "12." becomes "12". Empty when the text is no number the meter sends
// (a state word, " OVER ", two points, an exponent).
std::string PlainNumberText(std::string_view valueText);
// True when the line begins as every LogLine does: a blank and the time, "HH:MM:SS" in digits.
bool IsLogLine(std::string_view line);

// "HH:MM:SS", 24-hour, whatever the locale; fields outside 0..99 are clamped.
std::string ClockText(const std::tm& time);
// The same for a time value in the machine's local time zone.
std::string LocalClockText(std::time_t time);

// The 67-byte LogLine of a labelled reading. Sets m_szAcMark and m_szAuxAcMark to three
// blanks first, as the line carries them. Each field takes its fixed width, padded with blanks
// where a short frame cut it, so the columns hold whatever the frame was; clock is cut or padded
// to 8 characters. Every 'u' in the line becomes the micro sign 0xB5.
std::string ComposeLogLine(MeterReading& reading, const FunctionResult& function,
                           const DecodedExtras& extras, std::string_view clock);
// The same into line, whose memory a run keeps from one sample to the next.
void ComposeLogLine(MeterReading& reading, const FunctionResult& function,
                    const DecodedExtras& extras, std::string_view clock, std::string& line);

// What the last logged reading was, so that a log keeps one function and range.
struct LastLogged {
    char m_chLastFunction = 0;
    char m_chLastPrefix = ' ';
    char m_chLastUnit = ' ';
    std::int32_t m_nLastRangeCode = 0;

    // True when the reading's function, shown prefix, unit letter or range code differs from
    // the memory; the memory then takes the reading's, and the reading starts a new log (it is
    // itself neither logged nor shown).
    bool StartsNewLog(const MeterReading& reading, int nRangeCode);
    // An unlisted function: nothing was logged.
    void ForgetLastLogged();
};
