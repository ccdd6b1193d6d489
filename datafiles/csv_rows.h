#pragma once

// CSV rows of logged readings, one row a reading: what kelo-log writes, the recordings hold and
// Export writes. Numbers always have a decimal point, whatever the locale; the 8-bit signs
// become UTF-8.

#include "acquisition/limits.h"
#include "acquisition/reading_log.h"

#include <string>
#include <string_view>

namespace datafiles {

std::string CsvHeader();

// A row from a composed log line and the value text the meter sent. The value is a plain
// number, empty when over range or not a number (a diode's state word); time is the first
// cell as it stands (IsoLocalTimeMs for a live reading); limit is the last cell, the verdict's
// word ("in", "low", "high", or empty).
std::string CsvRow(std::string_view time, std::string_view logLine,
                   std::string_view valueAsReceived, bool overRange, std::string_view limit = {});

// A row from a log line alone, as a log file holds it: the time is the line's HH:MM:SS, the
// value its value text, and " OVER " in its value field marks it over range. The limit is the
// line's verdict against limits.
std::string CsvRowOfLogLine(std::string_view logLine, const Limits& limits = {});

// The header and a row for each line of the log, judged against limits.
std::string ComposeCsvFile(const CReadingLog& log, const Limits& limits = {});

} // namespace datafiles
