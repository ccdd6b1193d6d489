#pragma once

// kelo-log --from FILE --csv: a log file turned into CSV rows.

#include "datafiles/csv_rows.h"

#include <cstdio>
#include <string>

namespace kelolog {

// How the rows come out: a date makes each clock a full time (the date moves on where the
// clock goes back, past midnight), and the spreadsheet style is CsvStyle's.
struct ConvertStyle {
    std::string date; // YYYY-MM-DD or empty
    datafiles::CsvStyle csv = datafiles::CsvStyle::Plain;
};

// Writes the header and a row for each line of the log file at path ("-": standard input).
// Returns the exit status: 0 done (also when the reader closed the pipe), 1 the file cannot be
// read, holds a dump or holds no log line at all (then nothing is written), 4 the output cannot
// be written.
int ConvertLogFile(const std::string& path, std::FILE* out, std::FILE* messages,
                   const ConvertStyle& style = {});

} // namespace kelolog
