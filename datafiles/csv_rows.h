#pragma once

// CSV rows of logged readings, one row a reading: what kelo-log writes, the recordings hold and
// Export writes. Numbers always have a decimal point, whatever the locale; the 8-bit signs
// become UTF-8.

#include "acquisition/limits.h"
#include "acquisition/reading_log.h"

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace datafiles {

// Plain: times in ISO 8601 with the UTC offset, for programs (pandas parses them). Spreadsheet:
// a UTF-8 byte order mark before the header and times without the offset, which LibreOffice
// Calc and Excel take as date-times and UTF-8 with their import dialog left as it comes.
enum class CsvStyle { Plain, Spreadsheet };

// What one row is made of.
struct CsvReading {
    std::string_view time;            // the first cell as it stands
    std::string_view line;            // the composed log line
    std::string_view valueAsReceived; // the value text the meter sent
    bool overRange = false;
    std::string_view limit; // the verdict's word: "in", "low", "high", or empty
};

std::string CsvHeader(CsvStyle style = CsvStyle::Plain);

// A row from a composed log line and the value text the meter sent. The value is a plain
// number, empty when over range or not a number (a diode's state word); time is the first
// cell as it stands (CsvTimeText for a live reading); limit is the last cell.
std::string CsvRow(const CsvReading& reading);
std::string CsvRow(std::string_view time, std::string_view logLine,
                   std::string_view valueAsReceived, bool overRange, std::string_view limit = {});

// A row from a log line alone, as a log file holds it: the time is the line's HH:MM:SS (or
// the time given), the value its value text, and " OVER " in its value field marks it over
// range. The limit is the line's verdict against limits.
std::string CsvRowOfLogLine(std::string_view logLine, const Limits& limits = {});
std::string CsvRowOfLogLineAt(std::string_view logLine, std::string_view time,
                              const Limits& limits = {});

// The time cell of a reading taken at that moment.
std::string CsvTimeText(std::chrono::system_clock::time_point when,
                        CsvStyle style = CsvStyle::Plain);

// A date and a log line's HH:MM:SS as a time cell, the offset the local zone had then; none
// for a date or clock that is not one.
struct CivilDate {
    int year = 0, month = 0, day = 0;
};
std::optional<CivilDate> ParseCivilDate(std::string_view text); // "2026-12-22"
CivilDate NextDay(CivilDate date);
std::optional<std::string> DatedClockText(CivilDate date, std::string_view clock, CsvStyle style);

// The header and a row for each line of the log, judged against limits; with times (one per
// line, as the run logged them) their dates and milliseconds, else each line's HH:MM:SS.
std::string ComposeCsvFile(const CReadingLog& log, const Limits& limits = {});
std::string ComposeCsvFile(const CReadingLog& log,
                           std::span<const std::chrono::system_clock::time_point> times,
                           const Limits& limits = {}, CsvStyle style = CsvStyle::Plain);

} // namespace datafiles
