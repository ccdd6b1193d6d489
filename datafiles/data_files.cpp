#include "datafiles/data_files.h"

#include "acquisition/log_line.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace datafiles {

bool IsDumpFile(std::string_view file) {
    return file.substr(0, 3) == "GRA";
}

std::string ComposeDumpFile(std::span<const char, kDumpValues> dump) {
    std::string out(kDumpSignature);
    out.reserve(kDumpFileSize);
    char field[8];
    for (char c : dump) {
        std::snprintf(field, sizeof field, "%4d", static_cast<unsigned char>(c));
        out.append(field, kDumpFieldSize);
    }
    return out;
}

DumpFileValues ParseDumpFile(std::string_view file) {
    DumpFileValues values;
    for (std::size_t k = 0; k < kDumpValues; ++k) {
        const std::size_t at = kDumpSignature.size() + k * kDumpFieldSize;
        std::string_view field = at < file.size() ? file.substr(at, kDumpFieldSize) : "";
        // A field cut short by the end of the file is as missing as one past it.
        if (field.size() < kDumpFieldSize)
            field = {};
        while (!field.empty() && field.front() == ' ')
            field.remove_prefix(1);
        long number = 0;
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), number);
        if (field.empty() || ec != std::errc() || end != field.data() + field.size()) {
            ++values.unreadable;
            continue;
        }
        values.bytes[k] = static_cast<std::uint8_t>(static_cast<unsigned long>(number) & 0xFF);
    }
    return values;
}

std::string ComposeLogFile(const CReadingLog& log) {
    return std::string(log.Records());
}

std::string_view LogFileLine(std::string_view record) {
    record = record.substr(0, kLogRecordSize);
    const std::size_t nul = record.find('\0');
    if (nul == std::string_view::npos && record.size() == kLogRecordSize)
        return record.substr(0, kLogLineLength); // a full record's own line feed
    // A line cut by a NUL or by the file's end: a line saved short is its text, a line feed
    // and a NUL, and that line feed is not part of it, whatever the line's length (66 bytes
    // fill the record to the NUL). Kept, it would grow the line at every save.
    std::string_view line = record.substr(0, nul);
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    return line;
}

std::vector<std::string_view> SplitLogFile(std::string_view file) {
    std::vector<std::string_view> lines;
    lines.reserve(file.size() / kLogRecordSize + 1);
    for (std::size_t at = 0; at < file.size(); at += kLogRecordSize)
        lines.push_back(LogFileLine(file.substr(at, kLogRecordSize)));
    return lines;
}

bool HoldsLogLine(std::string_view file) {
    for (std::size_t at = 0; at < file.size(); at += kLogRecordSize)
        if (IsLogLine(LogFileLine(file.substr(at, kLogRecordSize))))
            return true;
    return false;
}

bool WholeLineRecords(const char* bytes, std::size_t size) {
    if (size % kLogRecordSize != 0 || std::memchr(bytes, '\0', size))
        return false;
    for (std::size_t at = kLogLineLength; at < size; at += kLogRecordSize)
        if (bytes[at] != '\n')
            return false;
    return true;
}

std::size_t RecordsToSlots(char* bytes, std::size_t size) {
    return RecordsToSlots(bytes, size, WholeLineRecords(bytes, size));
}

std::size_t RecordsToSlots(char* bytes, std::size_t size, bool wholeLines) {
    const std::size_t slots = (size + kLogRecordSize - 1) / kLogRecordSize;
    if (wholeLines)
        return slots;
    for (std::size_t at = 0; at < size; at += kLogRecordSize) {
        char* record = bytes + at;
        const std::size_t length = std::min(kLogRecordSize, size - at);
        if (length == kLogRecordSize && record[kLogLineLength] == '\n' &&
            !std::memchr(record, '\0', kLogLineLength))
            continue;
        CReadingLog::EncodeSlot(record, LogFileLine({record, length}));
    }
    return slots;
}

} // namespace datafiles
