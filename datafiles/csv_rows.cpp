#include "datafiles/csv_rows.h"

#include "acquisition/log_line.h"
#include "platform/text_codec.h"

namespace datafiles {

namespace {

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

} // namespace

std::string CsvHeader() {
    return "time,value,unit,aux_value,aux_unit,function,over_range,limit\n";
}

std::string CsvRow(std::string_view time, std::string_view line, std::string_view valueAsReceived,
                   bool overRange, std::string_view limit) {
    const LogLineFields fields = ReadLogLine(line);
    std::string row = Quoted(std::string(time));
    row += ',';
    if (!overRange)
        row += PlainNumberText(valueAsReceived);
    row += ',';
    row += Quoted(Win1253ToUtf8(TrimmedField(fields.unit)));
    row += ',';
    row += Quoted(Win1253ToUtf8(TrimmedField(fields.auxValue)));
    row += ',';
    row += Quoted(Win1253ToUtf8(TrimmedField(fields.auxUnit)));
    row += ',';
    row += Quoted(Win1253ToUtf8(TrimmedField(fields.label)));
    row += ',';
    row += overRange ? '1' : '0';
    row += ',';
    row += limit;
    row += '\n';
    return row;
}

std::string CsvRowOfLogLine(std::string_view line, const Limits& limits) {
    const LogLineFields fields = ReadLogLine(line);
    const bool overRange = fields.valueField == " OVER ";
    // A line read from a damaged file may hold any bytes where the clock should be.
    return CsvRow(Win1253ToUtf8(TrimmedField(fields.time)), line, fields.valueText, overRange,
                  LimitWord(JudgeLogLine(limits, line, overRange)));
}

std::string ComposeCsvFile(const CReadingLog& log, const Limits& limits) {
    std::string out = CsvHeader();
    out.reserve(out.size() + log.Count() * 64);
    for (std::size_t i = 0; i < log.Count(); ++i)
        out += CsvRowOfLogLine(log.Line(i), limits);
    return out;
}

} // namespace datafiles
