#pragma once

// kelo-log's CSV rows, one per logged reading.

#include <ctime>
#include <string>
#include <string_view>

namespace kelolog {

std::string CsvHeader();

// A row from a composed log line and the value text the meter sent. The value is a plain
// number with a decimal point whatever the locale, empty when over range; the 8-bit signs
// become UTF-8.
std::string CsvRow(std::time_t when, std::string_view logLine, std::string_view valueAsReceived,
                   bool overRange);

// "YYYY-MM-DDTHH:MM:SS" in local time.
std::string IsoLocalTime(std::time_t when);

} // namespace kelolog
