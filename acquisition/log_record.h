#pragma once

#include <cstddef>

// A LogLine is 67 bytes of text. The reading log keeps each in a record of the line and its
// line feed, and a LogFile is those records as they stand, so both lengths are told here only.
inline constexpr std::size_t kLogLineLength = 67;
inline constexpr std::size_t kLogRecordSize = 68;
static_assert(kLogRecordSize == kLogLineLength + sizeof('\n'),
              "a log record is a line and its line feed");
