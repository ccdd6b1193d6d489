#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The sample range dialog's data exchange: the texts of its START and END edits become the
// chart range, END first, each read as an unsigned decimal number and then checked against
// its limits, then START against END. The first field that fails stops the exchange with the
// message the user sees.
namespace samplerange {
constexpr std::uint32_t kStartMin = 0;
constexpr std::uint32_t kStartMax = 500;
constexpr std::uint32_t kEndMin = 1;
constexpr std::uint32_t kEndMax = 500;

inline constexpr char kNotUnsignedMessage[] = "Please enter a positive integer.";
inline constexpr char kStartNotBeforeEndMessage[] = "START must be less than END.";
// "Please enter an integer between lo and hi."
std::string RangeMessage(std::uint32_t lo, std::uint32_t hi);

// Digits between blanks or tabs. A number too large for 32 bits reads as the largest one, so
// that the range check refuses it as out of range rather than as no number.
std::optional<std::uint32_t> ParseUnsigned(std::string_view text);
// The decimal text the edits start with.
std::string UnsignedText(std::uint32_t value);

enum class Field { None, Start, End };

struct Exchange {
    Field failed = Field::None; // None: both fields were taken
    std::string message;        // what the user is told when a field failed
    std::uint32_t nStart = 0;
    std::uint32_t nEnd = 0;
};

Exchange ExchangeFields(std::string_view startText, std::string_view endText);
} // namespace samplerange
