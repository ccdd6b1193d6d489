/*
 * Builds the CSV header and rows for logged readings. A row takes the value from the text the
 * meter sent and the other measured columns from the composed log line, which is split by
 * ReadLogLine. Those columns are trimmed as 8-bit text, converted to UTF-8 and quoted where
 * needed. The value goes through a stricter check that yields a plain number or an empty cell.
 */
#include "csv_row.h"

#include "acquisition/log_line.h"
#include "platform/text_codec.h"

namespace kelolog {

namespace {

// Strips blanks and NUL bytes from both ends and leaves those inside alone. The result points into
// the caller's text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

std::string Quoted(std::string text) {
    // Only a comma, quote or line break forces quotes; inner quotes are doubled, so a"b becomes
    // "a""b".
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

void TwoDigits(std::string& out, int v) {
    // The second % 10 keeps this to one digit: 7 gives "07".
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}

// A meter value text as a plain number: blanks and a leading '+' go, "-.5" becomes "-0.5".
std::string PlainNumber(std::string_view text) {
    // Blanks are trimmed before the sign is read, so "- 5" still holds a blank afterwards and
    // gives an empty cell.
    text = Trim(text);
    std::string sign;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        if (text.front() == '-')
            sign = "-";
        text.remove_prefix(1);
    }
    for (char c : text)
        if ((c < '0' || c > '9') && c != '.')
            return {}; // not a number the meter sends; leave the cell empty
    if (text.empty() || text == ".")
        return {};
    std::string out = sign;
    if (text.front() == '.')
        out += '0';
    out += text;
    // "5." becomes "5".
    if (out.back() == '.')
        out.pop_back();
    return out;
}

} // namespace

std::string IsoLocalTime(std::time_t when) {
    std::tm t{};
    localtime_r(&when, &t);
    std::string out = std::to_string(t.tm_year + 1900);
    out += '-';
    TwoDigits(out, t.tm_mon + 1);
    out += '-';
    TwoDigits(out, t.tm_mday);
    out += 'T';
    out += ClockText(t);
    return out;
}

std::string CsvHeader() {
    return "time,value,unit,aux_value,aux_unit,function,over_range\n";
}

std::string CsvRow(std::time_t when, std::string_view line, std::string_view valueAsReceived,
                   bool overRange) {
    // The columns below must stay in the order CsvHeader names them.
    const LogLineFields fields = ReadLogLine(line);
    std::string row = IsoLocalTime(when);
    row += ',';
    if (!overRange)
        row += PlainNumber(valueAsReceived);
    row += ',';
    row += Quoted(Win1253ToUtf8(Trim(fields.unit)));
    row += ',';
    row += Quoted(Win1253ToUtf8(Trim(fields.auxValue)));
    row += ',';
    row += Quoted(Win1253ToUtf8(Trim(fields.auxUnit)));
    row += ',';
    row += Quoted(Win1253ToUtf8(Trim(fields.label)));
    row += ',';
    row += overRange ? '1' : '0';
    row += '\n';
    return row;
}

} // namespace kelolog
