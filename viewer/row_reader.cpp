/*
 * Turns the bytes of a recording or a log file into rows, each with a time, a value in base units
 * and a trace key, or a skip reason. For a recording, ReadCsvHeader comes first, and its columns
 * steer ReadCsvPiece through splitting, time and value. Log records are converted by the log
 * line's own functions. A builder local to each call gathers the rows and the trace names they
 * index, so pieces share no state and a key has meaning only within its piece.
 */
#include "viewer/row_reader.h"

#include "acquisition/log_line.h"
#include "acquisition/si_value.h"
#include "datafiles/data_files.h"
#include "platform/text_codec.h"
#include "viewer/civil_time.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace viewer {

namespace {

// Marks a row that has a time but no number, such as an over-range reading. Such a row is kept,
// not skipped.
constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();
// No meter shows more; beyond it a value would not fit a sample's float.
constexpr double kLargestValue = 1e30;

bool FitsSample(double v) {
    return std::fabs(v) <= kLargestValue;
}

// A recording's cells, quotes and all; a quoted cell may hold commas.
std::size_t SplitCells(std::string_view line, std::array<std::string_view, 24>& cells) {
    std::size_t n = 0, start = 0;
    bool quoted = false;
    // Runs one step past the end, so that the last cell closes without a comma; an empty line is
    // thus one empty cell. A doubled quote flips the state twice and leaves it as it was.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] == '"')
            quoted = !quoted;
        else if (i == line.size() || (line[i] == ',' && !quoted)) {
            // One more than the array holds tells the caller that cells were left over. A header
            // is then refused, but a row is still read, as it may have more cells than its header.
            if (n == cells.size())
                return n + 1;
            cells[n++] = line.substr(start, i - start);
            start = i + 1;
        }
    }
    return n;
}

std::string Unquoted(std::string_view cell) {
    if (cell.size() < 2 || cell.front() != '"' || cell.back() != '"')
        return std::string(cell);
    std::string out;
    // Leaves out the outer quotes and writes a doubled quote once: "a""b" gives a"b.
    for (std::size_t i = 1; i + 1 < cell.size(); ++i) {
        out += cell[i];
        if (cell[i] == '"' && cell[i + 1] == '"')
            ++i;
    }
    return out;
}

// The whole cell must be a finite number: "1.5x", a leading blank, "inf" and an empty cell give
// nullopt. Callers test for the empty cell themselves, because there it means no reading and not a
// bad one.
std::optional<double> Number(std::string_view cell) {
    double v = 0;
    const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
    if (ec != std::errc() || end != cell.data() + cell.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// What an older recording's unit cell means in base units, asked of the log line's own
// conversion by a line that shows 1 in that unit and function.
struct UnitMeaning {
    double factor = 1;
    std::string unit;
};

UnitMeaning MeaningOf(const std::string& unit, const std::string& function) {
    std::string field = Utf8ToWin1253(unit);
    // The cell is the field without its blanks: a prefix of its own leads it ("kHz"), else the
    // blank of no prefix went ("Vdc").
    if (field.size() < 4 && (field.empty() || field[0] == ' ' || !PrefixFactor(field[0])))
        field.insert(0, 1, ' ');
    // The field is exactly four bytes wide: "kHz" becomes "kHz " and "Vdc" becomes " Vdc". A wrong
    // width would shift the columns that follow when it is put into the line.
    field.resize(4, ' ');
    std::string label = Utf8ToWin1253(function);
    label.resize(20, ' ');
    std::string line(kLogLineLength, ' ');
    line.replace(logline::kTime, 8, "00:00:00");
    line.replace(logline::kValueField, 6, " 1.000");
    line.replace(logline::kUnit, 4, field);
    line.replace(logline::kLabel, 20, label);
    line.replace(logline::kValueText, 6, " 1.000");
    const SiReading si = SiReadingOfLogLine(line);
    // The line shows 1, so the value read back is the factor itself. NaN stands for a line that
    // gave no value.
    return {si.value ? *si.value : std::nan(""), si.unit};
}

// Collects one piece's rows and names, and remembers what was already looked up, so that repeated
// rows need neither a new name nor a new conversion.
class PieceBuilder {
public:
    RowPiece piece;
    std::uint16_t Key(std::string function, std::string unit) {
        // A run of rows from one trace is settled by this single comparison. The size test comes
        // first because the list is empty at the first row. Names are only appended, so keys given
        // out earlier stay valid.
        if (m_last < piece.names.size() && piece.names[m_last].function == function &&
            piece.names[m_last].unit == unit)
            return m_last;
        for (std::size_t i = 0; i < piece.names.size(); ++i)
            if (piece.names[i].function == function && piece.names[i].unit == unit)
                return m_last = std::uint16_t(i);
        piece.names.push_back({std::move(function), std::move(unit)});
        return m_last = std::uint16_t(piece.names.size() - 1);
    }
    const UnitMeaning& Meaning(std::string_view unit, std::string_view function) {
        std::string key(unit);
        // The separator keeps two pairs apart whose texts would join to the same string. The key
        // is made of the raw cells, quotes included, so unquoting and conversion run only on the
        // first meeting.
        key += '\x1f';
        key += function;
        auto it = m_meanings.find(key);
        if (it == m_meanings.end())
            it = m_meanings.emplace(std::move(key), MeaningOf(Unquoted(unit), Unquoted(function)))
                     .first;
        // The reference outlasts later calls, since a std::map does not move its entries when
        // others are added.
        return it->second;
    }

private:
    std::uint16_t m_last = 0;
    std::map<std::string, UnitMeaning, std::less<>> m_meanings;
};

bool ReadTime(std::string_view cell, ParsedRow& row) {
    // The clock form needs exactly eight characters, so a dated time cannot be mistaken for one
    // and falls through to the ISO form. Each row carries its own kind.
    if (const auto clock = ParseClock(cell)) {
        row.kind = TimeKind::Clock;
        row.time = *clock;
        return true;
    }
    if (const auto iso = ParseIsoTime(cell)) {
        row.kind = TimeKind::WallClock;
        row.time = iso->seconds;
        row.offsetSeconds = iso->offsetSeconds;
        return true;
    }
    return false;
}

// The value of a row in base units, or why the row is none.
SkipReason ReadValue(const std::array<std::string_view, 24>& cells, const CsvColumns& c,
                     PieceBuilder& builder, ParsedRow& row) {
    const std::string_view function = cells[std::size_t(c.function)];
    if (function.empty())
        return SkipReason::NoFunction;
    const bool over = c.overRange >= 0 && cells[std::size_t(c.overRange)] == "1";
    // With both SI columns present the value is already in base units; with either one absent the
    // shown value and unit are converted below.
    if (c.siValue >= 0 && c.siUnit >= 0) {
        const std::string_view text = cells[std::size_t(c.siValue)];
        const auto v = Number(text);
        // An empty cell passes and becomes NaN. Text that is no number skips the row even when the
        // over-range cell is 1.
        if (!text.empty() && (!v || !FitsSample(*v)))
            return SkipReason::BadValue;
        row.value = (over || !v) ? kNoValue : float(*v);
        row.key = builder.Key(Unquoted(function), Unquoted(cells[std::size_t(c.siUnit)]));
        return SkipReason::None;
    }
    const std::string_view text = cells[std::size_t(c.value)];
    const auto v = Number(text);
    if (!text.empty() && !v)
        return SkipReason::BadValue;
    const UnitMeaning& meaning = builder.Meaning(cells[std::size_t(c.unit)], function);
    // A unit without a known factor does not make the row bad: the product is NaN, and the row
    // stays as one without a number. The limit applies to the product, because a prefix can push a
    // value that fits beyond it: 1e29 times 1000 is 1e32.
    if (v && std::isfinite(meaning.factor) && !FitsSample(*v * meaning.factor))
        return SkipReason::BadValue;
    row.value = (over || !v) ? kNoValue : float(*v * meaning.factor);
    row.key = builder.Key(Unquoted(function), meaning.unit);
    return SkipReason::None;
}

ParsedRow ReadCsvRow(std::string_view line, const CsvColumns& c, PieceBuilder& builder) {
    ParsedRow row;
    // Lines may end in CR LF; a CR left in place would become part of the last cell and spoil its
    // number or name.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::array<std::string_view, 24> cells;
    // This test makes the column indexes used below valid, as each is less than the header's
    // count. A blank line has one cell and ends here.
    if (SplitCells(line, cells) < std::size_t(c.count)) {
        row.skip = SkipReason::CellsMissing;
        return row;
    }
    if (!ReadTime(cells[std::size_t(c.time)], row)) {
        row.skip = SkipReason::BadTime;
        return row;
    }
    row.skip = ReadValue(cells, c, builder, row);
    return row;
}

} // namespace

std::optional<CsvColumns> ReadCsvHeader(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::array<std::string_view, 24> cells;
    const std::size_t n = SplitCells(line, cells);
    if (n > cells.size())
        return std::nullopt;
    CsvColumns c;
    c.count = int(n);
    const std::pair<std::string_view, int*> names[] = {
        {"time", &c.time},         {"value", &c.value},          {"unit", &c.unit},
        {"function", &c.function}, {"over_range", &c.overRange}, {"si_value", &c.siValue},
        {"si_unit", &c.siUnit},
    };
    // Unknown names are passed over, and of a name that appears twice the last column counts. The
    // comparison is with the raw cell, so a quoted name does not match.
    for (std::size_t i = 0; i < n; ++i)
        for (const auto& [name, column] : names)
            if (cells[i] == name)
                *column = int(i);
    // Time must be the first column, and value, unit and function must exist somewhere. The
    // over-range and SI columns may stay at -1, which ReadValue checks for.
    if (c.time != 0 || c.value < 0 || c.unit < 0 || c.function < 0)
        return std::nullopt;
    return c;
}

RowPiece ReadCsvPiece(std::string_view bytes, const CsvColumns& columns) {
    PieceBuilder builder;
    builder.piece.rows.reserve(bytes.size() / 48);
    std::uint32_t line = 0;
    for (std::size_t at = 0; at < bytes.size(); ++line) {
        // A last line without a line feed ends with the bytes.
        std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos)
            end = bytes.size();
        ParsedRow row = ReadCsvRow(bytes.substr(at, end - at), columns, builder);
        row.line = line;
        builder.piece.rows.push_back(row);
        // Steps over the line feed. "a\nb\n" goes from 0 to 2 to 4 and stops, so the final line
        // feed makes no extra row.
        at = end + 1;
    }
    builder.piece.lines = line;
    // The move has to be written out: a member of a local object would otherwise be copied on
    // return.
    return std::move(builder.piece);
}

RowPiece ReadLogPiece(std::string_view bytes) {
    PieceBuilder builder;
    // Rounds down, so an incomplete record at the end is not read.
    const std::size_t records = bytes.size() / kLogRecordSize;
    builder.piece.rows.reserve(records);
    for (std::uint32_t i = 0; i < records; ++i) {
        const std::string_view line =
            datafiles::LogFileLine(bytes.substr(i * kLogRecordSize, kLogRecordSize));
        ParsedRow row;
        row.line = i;
        row.kind = TimeKind::Clock;
        // The time is cut out only after IsLogLine has accepted the line; a record that fails
        // either test keeps its row, with a reason.
        const auto clock =
            IsLogLine(line) ? ParseClock(line.substr(logline::kTime, 8)) : std::nullopt;
        if (!clock) {
            row.skip = SkipReason::NotLogLine;
        } else {
            row.time = *clock;
            const SiReading si = SiReadingOfLogLine(line);
            // A value too large for a sample becomes NaN here, whereas in a recording it skips the
            // row.
            row.value = si.value && FitsSample(*si.value) ? float(*si.value) : kNoValue;
            const std::string label(TrimmedField(ReadLogLine(line).label));
            // Names are kept in UTF-8, as in recordings, so the code page's label is converted
            // first.
            row.key = builder.Key(Win1253ToUtf8(label), si.unit);
        }
        builder.piece.rows.push_back(row);
    }
    builder.piece.lines = std::uint32_t(records);
    return std::move(builder.piece);
}

// Writes one byte for each character decoded, which the fixed-width fields in MeaningOf depend on.
// "Ω" is CE A9: 0x0E shifted by 6, with 0x29 added, gives U+03A9, which is then looked up in the
// code page.
std::string Utf8ToWin1253(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t u = b;
        std::size_t n = 1;
        if (b >= 0xF0) {
            u = char32_t(b & 0x07), n = 4;
        } else if (b >= 0xE0) {
            u = char32_t(b & 0x0F), n = 3;
        } else if (b >= 0xC0) {
            u = char32_t(b & 0x1F), n = 2;
        }
        // A sequence cut off by the end of the text is decoded from the bytes that remain, so
        // nothing past the end is read.
        if (i + n > text.size())
            n = text.size() - i;
        for (std::size_t k = 1; k < n; ++k)
            u = (u << 6) | char32_t(static_cast<unsigned char>(text[i + k]) & 0x3F);
        const int byte = UnicodeToWin1253(u);
        out += byte < 0 ? '?' : static_cast<char>(byte);
        i += n;
    }
    return out;
}

} // namespace viewer
