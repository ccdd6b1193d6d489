#include "log_convert.h"

#include "acquisition/log_line.h"
#include "datafiles/data_files.h"
#include "platform/error_text.h"
#include "platform/tool_input.h"

#include <cerrno>
#include <optional>

namespace kelolog {

namespace {

// The rows' times with the date, which moves on a day where the clock goes back.
class CDatedClock {
public:
    CDatedClock(const ConvertStyle& style) : m_style(style.csv) {
        if (auto d = datafiles::ParseCivilDate(style.date))
            m_date = *d;
    }
    std::string Row(std::string_view line) {
        const std::string_view clock = TrimmedField(ReadLogLine(line).time);
        if (!m_date)
            return datafiles::CsvRowOfLogLine(line);
        if (!m_last.empty() && clock.size() == 8 && clock < m_last)
            m_date = datafiles::NextDay(*m_date);
        const std::optional<std::string> time = datafiles::DatedClockText(*m_date, clock, m_style);
        if (!time)
            return datafiles::CsvRowOfLogLine(line); // a damaged clock is shown as it is
        m_last = std::string(clock);
        return datafiles::CsvRowOfLogLineAt(line, *time);
    }

private:
    datafiles::CsvStyle m_style;
    std::optional<datafiles::CivilDate> m_date;
    std::string m_last;
};

} // namespace

int ConvertLogFile(const std::string& path, std::FILE* out, std::FILE* messages,
                   const ConvertStyle& style) {
    std::string bytes;
    std::string error;
    if (!ReadToolInput(path, bytes, error)) {
        std::fprintf(messages, "kelo-log: %s\n", error.c_str());
        return 1;
    }
    if (datafiles::IsDumpFile(bytes)) {
        std::fprintf(messages, "kelo-log: %s holds a memory dump, not a log\n",
                     path == "-" ? "standard input" : path.c_str());
        return 1;
    }
    // An empty file is an empty log, as the window opens it; anything else needs a log line.
    if (!bytes.empty() && !datafiles::HoldsLogLine(bytes)) {
        std::fprintf(messages, "kelo-log: %s: %s\n", path == "-" ? "standard input" : path.c_str(),
                     datafiles::kNotALogFileText);
        return 1;
    }
    bool written = std::fputs(datafiles::CsvHeader(style.csv).c_str(), out) >= 0;
    CDatedClock dated(style);
    for (std::string_view line : datafiles::SplitLogFile(bytes)) {
        if (!written)
            break;
        const std::string row = dated.Row(line);
        written = std::fwrite(row.data(), 1, row.size(), out) == row.size();
    }
    if (!written || std::fflush(out) != 0) {
        // A reader that has had enough (head) closed the pipe: the end it asked for.
        if (errno == EPIPE)
            return 0;
        const int why = errno;
        std::fprintf(messages, "kelo-log: cannot write the CSV to its output: %s\n",
                     FileErrorText(why).c_str());
        return 4;
    }
    return 0;
}

} // namespace kelolog
