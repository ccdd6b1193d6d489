#pragma once

// The rows of a recording (CSV with the readings' header) and the records of a log file, each
// read into a time, a value in its base unit and the name of its trace, or a reason to skip it.
// Works on pieces of whole lines, so that a large file is read on several threads.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

enum class TimeKind {
    WallClock, // ISO dates and times with their offset: a recording
    Clock,     // HH:MM:SS only: a log file, an export, kelo-log --csv of a log
};

// Why a row was left out; the viewer says it once, with the first line of each.
enum class SkipReason : std::uint8_t {
    None,
    CellsMissing,  // fewer cells than the header has
    BadTime,       // a time that is no time
    OtherTimeForm, // a clock time among dated ones, or the other way round
    BadValue,      // a value cell that is no number
    NoFunction,    // an empty function cell
    NotLogLine,    // a record that is no log line
    Count
};

// What a trace is: the function and the base unit it is measured in (DCV and OHM never share
// one; a change of range does not start one).
struct TraceName {
    std::string function; // UTF-8, as the file names it: "DCV", "OHM"
    std::string unit;     // the base unit, UTF-8: "V", "Ω"
    bool operator==(const TraceName&) const = default;
};

struct CsvColumns {
    int time = -1, value = -1, unit = -1, function = -1, overRange = -1;
    int siValue = -1, siUnit = -1; // absent in recordings made before these columns
    int count = 0;
};
// The columns of a recording's header line (without its line feed), found by name so that
// later columns change nothing; nullopt for any other line.
std::optional<CsvColumns> ReadCsvHeader(std::string_view line);

struct ParsedRow {
    double time = 0;        // see TimeKind; a Clock row holds seconds since its midnight
    float value = 0;        // NaN when over range or no number
    std::uint32_t line = 0; // within its piece
    std::uint16_t key = 0;  // index into the piece's names
    TimeKind kind = TimeKind::WallClock;
    SkipReason skip = SkipReason::None;
    int offsetSeconds = 0; // of a WallClock row
};

struct RowPiece {
    std::vector<ParsedRow> rows; // one for each line, skipped ones included
    std::vector<TraceName> names;
    std::uint32_t lines = 0;
};

// The rows of bytes, whole lines each with its line feed, of a recording with these columns.
RowPiece ReadCsvPiece(std::string_view bytes, const CsvColumns& columns);
// The records of bytes, whole 68-byte records of a log file.
RowPiece ReadLogPiece(std::string_view bytes);

// A UTF-8 text in the program's 8-bit code page, as the log lines hold it ('?' where the page
// has no such character).
std::string Utf8ToWin1253(std::string_view text);

} // namespace viewer
