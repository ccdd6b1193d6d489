#pragma once

// A logged sample as other programs take it: a JSON message for MQTT and a point of InfluxDB's
// line protocol. Texts are UTF-8 and numbers have a decimal point whatever the locale.

#include "acquisition/logged_sample.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A value text of the meter ("-1.234", " 0.5", "-.5", "+12") as a number; none for anything
// else (blanks, a state word, dashes).
std::optional<double> MeterNumber(std::string_view text);
// The shortest text that reads back as the same double: "-1.234", "0.5", "1e-06".
std::string NumberText(double value);

// {"time":...,"device":...,"seq":...,"value":...,"unit":...,"aux_value":...,"aux_unit":...,
//  "function":...,"over_range":...,"line":...,"limit":...}: the time in ISO 8601 local time
// with milliseconds and UTC offset, value null when over range or not a number, aux_value null
// when the auxiliary display holds no number, limit "in", "low", "high" or "" without limits;
// seq counts the samples offered since the start, so that a consumer sees a gap.
std::string ReadingJson(const LoggedSample& sample, std::string_view device, std::uint64_t seq);

// dmm,device=...,function=...,unit=...[,aux_unit=...][,limit=...]
// [value=...,][aux=...,]over_range=... NANOSECONDS. Over range, the point has no value field;
// an empty tag is left out.
std::string ReadingPoint(const LoggedSample& sample, std::string_view device);

// The line protocol's escapes: a tag key or value, or a field key, with '\' before ',', '='
// and blank; line breaks, which no escape can carry, become blanks; a trailing backslash is
// doubled so that it cannot escape the separator after it.
std::string EscapeTag(std::string_view text);
// A JSON string literal with its quotes; text is UTF-8.
std::string JsonString(std::string_view text);
