#pragma once

// The two kinds of .kvd file. A DumpFile is a signature and 1024 "%4d" fields, one for each
// byte of a logic dump; a LogFile is the log's lines as 68-byte records, each a LogLine and a
// line feed. Both are 8-bit, read and written byte for byte.

#include "acquisition/log_record.h"
#include "acquisition/reading_log.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace datafiles {

inline constexpr std::string_view kDumpSignature = "GRAPH*1KRAV340.0";
inline constexpr std::size_t kDumpValues = 1024;
inline constexpr std::size_t kDumpFieldSize = 4;
inline constexpr std::size_t kDumpFileSize = 16 + kDumpValues * kDumpFieldSize; // 4112

// Only the first three bytes tell the kinds apart; a LogLine begins with a blank.
bool IsDumpFile(std::string_view file);

std::string ComposeDumpFile(std::span<const char, kDumpValues> dump);

struct DumpFileValues {
    std::array<std::uint8_t, kDumpValues> bytes{};
    // Fields that were missing (a short file) or held no number; their bytes are 0.
    std::size_t unreadable = 0;
};
// Each field is a decimal number with leading blanks and an optional minus sign; its low eight
// bits are the byte, so -1 gives 255.
DumpFileValues ParseDumpFile(std::string_view file);

// The log as a LogFile: its slots are the file's records.
std::string ComposeLogFile(const CReadingLog& log);
// The line of one record: a full record's first 67 bytes, or the bytes up to the first NUL or
// the end of a record cut short, without one line feed that ends them. So whatever a file
// holds, saving its lines and opening them again gives the same lines.
std::string_view LogFileLine(std::string_view record);
// The lines of a LogFile, one for each 68 bytes or part of them. The views point into file.
std::vector<std::string_view> SplitLogFile(std::string_view file);
// True when a record of the file is a LogLine, as every record of a log file is and those of
// a damaged one mostly are; a file of another kind holds none.
bool HoldsLogLine(std::string_view file);
// What the window and kelo-log say of a file that is neither: no record is a log line.
inline constexpr char kNotALogFileText[] =
    "This is not a log file: none of its records is a log line, and it is no dump file either. "
    "Nothing was opened.";
// True when the bytes are whole records, each a line of 67 bytes without a NUL and its line
// feed: the slots of their lines as they stand.
bool WholeLineRecords(const char* bytes, std::size_t size);
// Turns the file's bytes, read into a buffer with room for one slot more, into the slots of
// its lines (see LogFileLine), in place; gives their number. A whole record of a line and its
// line feed is its slot as it stands; wholeLines says what WholeLineRecords said of them all.
std::size_t RecordsToSlots(char* bytes, std::size_t size);
std::size_t RecordsToSlots(char* bytes, std::size_t size, bool wholeLines);

} // namespace datafiles
