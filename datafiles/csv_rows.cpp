/*
 * Turns log lines into CSV text, with header and rows both built from one column table so that
 * names and cells keep the same order. ComposeCsvFile walks the log and picks for each line either
 * its stored time or the line's own clock; the line is then read, judged against the limits and
 * passed to CsvRow, which makes the cells. The date functions stand apart from that path: they
 * check a date's text, step it by a day and join it to a clock text.
 */
#include "datafiles/csv_rows.h"

#include "acquisition/log_line.h"
#include "acquisition/si_value.h"
#include "platform/iso_time.h"
#include "platform/text_codec.h"

#include <ctime>

namespace datafiles {

namespace {

// Quotes only a text with a comma, a quote or a line break, and doubles the quotes inside: 3,5
// becomes "3,5" and a"b becomes "a""b".
std::string Quoted(std::string text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// A row's reading with its fields read once for all the cells.
struct RowSource {
    const CsvReading& reading;
    LogLineFields fields;
    SiReading si;
};

std::string Field(std::string_view field) {
    return Quoted(Win1253ToUtf8(TrimmedField(field)));
}

struct CsvColumn {
    std::string_view name;
    std::string (*cell)(const RowSource& row);
};

// The columns in their order. New ones go at the end, so that readers of the older columns
// keep working.
constexpr CsvColumn kColumns[] = {
    {"time", [](const RowSource& r) { return Quoted(std::string(r.reading.time)); }},
    {"value",
     [](const RowSource& r) {
         // An over-range reading leaves this cell empty; the 1 in over_range says why.
         return r.reading.overRange ? std::string() : PlainNumberText(r.reading.valueAsReceived);
     }},
    {"unit", [](const RowSource& r) { return Field(r.fields.unit); }},
    {"aux_value", [](const RowSource& r) { return Field(r.fields.auxValue); }},
    {"aux_unit", [](const RowSource& r) { return Field(r.fields.auxUnit); }},
    {"function", [](const RowSource& r) { return Field(r.fields.label); }},
    {"over_range", [](const RowSource& r) { return std::string(r.reading.overRange ? "1" : "0"); }},
    {"si_value",
     [](const RowSource& r) { return r.reading.overRange ? std::string() : SiValueText(r.si); }},
    {"si_unit", [](const RowSource& r) { return Quoted(r.si.unit); }},
    {"coupling", [](const RowSource& r) { return r.si.coupling; }},
    {"limit", [](const RowSource& r) { return std::string(r.reading.limit); }},
};

// Writes the last two digits of v, which must not be negative: 7 gives 07 and 123 gives 23.
void TwoDigits(std::string& out, int v) {
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}

// Takes digits only, so a sign or a blank fails. There is no overflow check: the callers pass four
// digits at most. After a failure out may hold the digits read so far.
bool ReadNumber(std::string_view text, int& out) {
    out = 0;
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// The month must be 1 to 12, as it indexes the table. February has 29 days in 2000 and 2028, but
// 28 in 1900.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

std::string CsvHeader(CsvStyle style) {
    // The three bytes are the UTF-8 byte order mark, which tells a spreadsheet the encoding.
    std::string out = style == CsvStyle::Spreadsheet ? "\xEF\xBB\xBF" : "";
    for (const CsvColumn& column : kColumns) {
        if (&column != kColumns)
            out += ',';
        out += column.name;
    }
    return out + '\n';
}

std::string CsvRow(const CsvReading& reading) {
    const RowSource source{reading, ReadLogLine(reading.line), SiReadingOfLogLine(reading.line)};
    std::string row;
    row.reserve(96);
    for (const CsvColumn& column : kColumns) {
        if (&column != kColumns)
            row += ',';
        row += column.cell(source);
    }
    row += '\n';
    return row;
}

std::string CsvRow(std::string_view time, std::string_view line, std::string_view valueAsReceived,
                   bool overRange, std::string_view limit) {
    return CsvRow(CsvReading{time, line, valueAsReceived, overRange, limit});
}

std::string CsvRowOfLogLineAt(std::string_view line, std::string_view time, const Limits& limits) {
    const LogLineFields fields = ReadLogLine(line);
    const bool overRange = fields.valueField == " OVER ";
    // Judged anew against the limits passed in, so the word can differ from the verdict given when
    // the sample was logged.
    return CsvRow(time, line, fields.valueText, overRange,
                  LimitWord(JudgeLogLine(limits, line, overRange)));
}

std::string CsvRowOfLogLine(std::string_view line, const Limits& limits) {
    // A line read from a damaged file may hold any bytes where the clock should be.
    return CsvRowOfLogLineAt(line, Win1253ToUtf8(TrimmedField(ReadLogLine(line).time)), limits);
}

std::string CsvTimeText(std::chrono::system_clock::time_point when, CsvStyle style) {
    std::string text = IsoLocalTimeMs(when);
    // LibreOffice's import, as it comes, takes an ISO 8601 time as a date-time only without
    // the offset, and only with the 'T'.
    if (style == CsvStyle::Spreadsheet)
        text.resize(23); // "2026-12-22T09:05:07.123"
    return text;
}

std::optional<CivilDate> ParseCivilDate(std::string_view text) {
    CivilDate d;
    // The length is tested first, so the indexes and substr calls stay inside the text. Both
    // leading zeros are needed: 2026-02-03 passes, 2026-2-3 does not.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        !ReadNumber(text.substr(0, 4), d.year) || !ReadNumber(text.substr(5, 2), d.month) ||
        !ReadNumber(text.substr(8, 2), d.day))
        return std::nullopt;
    // The month's range is tested before DaysInMonth uses it.
    if (d.year < 1970 || d.month < 1 || d.month > 12 || d.day < 1 ||
        d.day > DaysInMonth(d.year, d.month))
        return std::nullopt;
    return d;
}

// Carries day into month and month into year: 2026-12-31 gives 2027-01-01, and 2028-02-28 gives
// 2028-02-29.
CivilDate NextDay(CivilDate d) {
    if (++d.day > DaysInMonth(d.year, d.month)) {
        d.day = 1;
        if (++d.month > 12) {
            d.month = 1;
            ++d.year;
        }
    }
    return d;
}

std::optional<std::string> DatedClockText(CivilDate date, std::string_view clock, CsvStyle style) {
    std::tm t{};
    if (clock.size() != 8 || clock[2] != ':' || clock[5] != ':' ||
        !ReadNumber(clock.substr(0, 2), t.tm_hour) || !ReadNumber(clock.substr(3, 2), t.tm_min) ||
        !ReadNumber(clock.substr(6, 2), t.tm_sec) || t.tm_hour > 23 || t.tm_min > 59 ||
        t.tm_sec > 59)
        return std::nullopt;
    std::string out = std::to_string(date.year) + '-';
    TwoDigits(out, date.month);
    out += '-';
    TwoDigits(out, date.day);
    out += 'T';
    out += clock;
    if (style == CsvStyle::Spreadsheet)
        return out;
    // The offset the zone had at that moment; in the hour that a change to winter time repeats,
    // the earlier one.
    t.tm_year = date.year - 1900;
    t.tm_mon = date.month - 1;
    t.tm_mday = date.day;
    // Leaves it to mktime to find whether summer time holds at that moment.
    t.tm_isdst = -1;
    if (std::mktime(&t) == static_cast<std::time_t>(-1))
        return std::nullopt;
    // Whole minutes east of UTC, with the sign written before the absolute value is split: 19800
    // seconds give 330 and +05:30, -12600 give -210 and -03:30.
    long offset = t.tm_gmtoff / 60;
    out += offset < 0 ? '-' : '+';
    offset = offset < 0 ? -offset : offset;
    TwoDigits(out, static_cast<int>(offset / 60 % 100));
    out += ':';
    TwoDigits(out, static_cast<int>(offset % 60));
    return out;
}

std::string ComposeCsvFile(const CReadingLog& log, const Limits& limits) {
    return ComposeCsvFile(log, {}, limits);
}

std::string ComposeCsvFile(const CReadingLog& log,
                           std::span<const std::chrono::system_clock::time_point> times,
                           const Limits& limits, CsvStyle style) {
    std::string out = CsvHeader(style);
    out.reserve(out.size() + log.Count() * 96);
    // All times or none: with 999 times for 1000 lines an index would not pair a line with its own
    // time, so each row takes the line's clock.
    const bool timed = times.size() == log.Count();
    for (std::size_t i = 0; i < log.Count(); ++i) {
        const std::string_view line = log.Line(i);
        // A time whose second is not the line's belongs to another line: the clock stands.
        if (timed && TrimmedField(ReadLogLine(line).time) ==
                         LocalClockText(std::chrono::system_clock::to_time_t(times[i])))
            out += CsvRowOfLogLineAt(line, CsvTimeText(times[i], style), limits);
        else
            out += CsvRowOfLogLine(line, limits);
    }
    return out;
}

} // namespace datafiles
