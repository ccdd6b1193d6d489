/*
 * Turns the visible samples back into rows of their file. RowsWithin gathers row numbers trace by
 * trace and sorts them into file order; CsvOfRows then takes the text from the file's bytes, by
 * position for a log file and by counting lines for a recording.
 */
#include "viewer/viewer_export.h"

#include "acquisition/log_record.h"
#include "datafiles/csv_rows.h"
#include "datafiles/data_files.h"
#include "viewer/range_stats.h"

#include <algorithm>

namespace viewer {

std::vector<std::uint32_t> RowsWithin(const RunModel& model, const std::vector<bool>& shown,
                                      double t0, double t1) {
    std::vector<std::uint32_t> rows;
    for (std::size_t t = 0; t < model.Traces().size(); ++t) {
        // A trace beyond the end of the flags counts as shown.
        if (t < shown.size() && !shown[t])
            continue;
        const Trace& trace = model.Traces()[t];
        const auto [first, last] = IndexRange(trace, t0, t1);
        for (std::size_t i = first; i < last; ++i)
            rows.push_back(trace.samples[i].row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string CsvOfRows(const RunModel& model, std::string_view file,
                      const std::vector<std::uint32_t>& rows) {
    if (model.Format() == FileFormat::LogFile) {
        std::string out = datafiles::CsvHeader();
        for (std::uint32_t r : rows) {
            const std::size_t at = std::size_t(r) * kLogRecordSize;
            // A record that starts past the end of the bytes is left out; substr would throw
            // beyond it.
            if (at < file.size())
                out += datafiles::CsvRowOfLogLine(
                    datafiles::LogFileLine(file.substr(at, kLogRecordSize)));
        }
        return out;
    }
    // A recording: its header and its rows byte for byte, walked once.
    std::string out;
    std::size_t at = 0, next = 0;
    std::uint32_t line = 0;
    // want moves on once per matching line, so rows must ascend without repeats and hold no 0.
    auto want = rows.begin();
    while (at < file.size()) {
        next = file.find('\n', at);
        // A last line without a newline runs to the end of the file.
        const std::size_t end = next == std::string_view::npos ? file.size() : next + 1;
        if (line == 0 || (want != rows.end() && *want == line)) {
            out.append(file.substr(at, end - at));
            if (line != 0)
                ++want;
        }
        // Stops after the last wanted row; with no rows at all, the header alone comes out.
        if (line != 0 && want == rows.end())
            break;
        at = end;
        ++line;
    }
    return out;
}

} // namespace viewer
