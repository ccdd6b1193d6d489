#include "datafiles/csv_rows.h"

#include "acquisition/log_line.h"
#include "platform/text_codec.h"

namespace datafiles {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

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

// A meter value text as a plain number: blanks and a leading '+' go, "-.5" becomes "-0.5".
std::string PlainNumber(std::string_view text) {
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
    if (out.back() == '.')
        out.pop_back();
    return out;
}

} // namespace

std::string CsvHeader() {
    return "time,value,unit,aux_value,aux_unit,function,over_range\n";
}

std::string CsvRow(std::string_view time, std::string_view line, std::string_view valueAsReceived,
                   bool overRange) {
    const LogLineFields fields = ReadLogLine(line);
    std::string row = Quoted(std::string(time));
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

std::string CsvRowOfLogLine(std::string_view line) {
    const LogLineFields fields = ReadLogLine(line);
    // A line read from a damaged file may hold any bytes where the clock should be.
    return CsvRow(Win1253ToUtf8(Trim(fields.time)), line, fields.valueText,
                  fields.valueField == " OVER ");
}

std::string ComposeCsvFile(const CReadingLog& log) {
    std::string out = CsvHeader();
    out.reserve(out.size() + log.Count() * 64);
    for (std::size_t i = 0; i < log.Count(); ++i)
        out += CsvRowOfLogLine(log.Line(i));
    return out;
}

} // namespace datafiles
