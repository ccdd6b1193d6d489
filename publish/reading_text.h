#pragma once

// A logged sample as other programs take it: a JSON message for MQTT and a point of InfluxDB's
// line protocol. Texts are UTF-8 and numbers have a decimal point whatever the locale.

#include "acquisition/logged_sample.h"
#include "publish/reading_tags.h"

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
//  "function":...,"over_range":...,"si_value":...,"si_unit":...,"coupling":...,"tags":{...},
//  "line":...,"limit":...}: the time in ISO 8601 local time with milliseconds and UTC offset,
// value and si_value null when over range or not a number, aux_value null when the auxiliary
// display holds no number, limit "in", "low", "high" or "" without limits; numbers keep the
// digits the meter showed; seq counts the samples offered since the start, so that a consumer
// sees a gap. Always valid UTF-8.
std::string ReadingJson(const LoggedSample& sample, std::string_view device, std::uint64_t seq,
                        const ReadingTags& tags = {});

// dmm,device=...,function=...[,si_unit=...][,coupling=...][,limit=...][,TAG=...] [value=...,]
// [si_value=...,]unit="...",[aux=...,aux_unit="...",]over_range=... NANOSECONDS. The tags
// are what stays through a range change, so that it does not split the series. Over range,
// the point has no value fields; an empty tag is left out.
std::string ReadingPoint(const LoggedSample& sample, std::string_view device,
                         const ReadingTags& tags = {});

// The line protocol's escapes: a tag key or value, or a field key, with '\' before ',', '='
// and blank; line breaks, which no escape can carry, become blanks; a trailing backslash is
// doubled so that it cannot escape the separator after it.
std::string EscapeTag(std::string_view text);
// A JSON string literal with its quotes. Bytes that are no UTF-8 are taken as the program's
// 8-bit text (Windows-1253), so the literal is always valid UTF-8.
std::string JsonString(std::string_view text);
// The text with every byte that is no part of a UTF-8 sequence taken as Windows-1253.
std::string ValidUtf8(std::string_view text);
// A string field of the line protocol with its quotes: '"' and '\' escaped, line breaks blank.
std::string FieldString(std::string_view text);
