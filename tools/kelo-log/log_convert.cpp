#include "log_convert.h"

#include "datafiles/csv_rows.h"
#include "datafiles/data_files.h"
#include "platform/whole_file.h"

namespace kelolog {

int ConvertLogFile(const std::string& path, std::FILE* out, std::FILE* messages) {
    std::string bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, error)) {
        std::fprintf(messages, "kelo-log: cannot read %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    if (datafiles::IsDumpFile(bytes)) {
        std::fprintf(messages, "kelo-log: %s holds a memory dump, not a log\n", path.c_str());
        return 1;
    }
    // An empty file is an empty log, as the window opens it; anything else needs a log line.
    if (!bytes.empty() && !datafiles::HoldsLogLine(bytes)) {
        std::fprintf(messages, "kelo-log: %s: %s\n", path.c_str(), datafiles::kNotALogFileText);
        return 1;
    }
    bool written = std::fputs(datafiles::CsvHeader().c_str(), out) >= 0;
    for (std::string_view line : datafiles::SplitLogFile(bytes)) {
        if (!written)
            break;
        const std::string row = datafiles::CsvRowOfLogLine(line);
        written = std::fwrite(row.data(), 1, row.size(), out) == row.size();
    }
    if (!written || std::fflush(out) != 0) {
        std::fputs("kelo-log: cannot write the CSV to its output\n", messages);
        return 4;
    }
    return 0;
}

} // namespace kelolog
