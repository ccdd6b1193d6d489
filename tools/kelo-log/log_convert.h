#pragma once

// kelo-log --from FILE --csv: a log file turned into CSV rows.

#include <cstdio>
#include <string>

namespace kelolog {

// Writes the header and a row for each line of the log file at path. Returns the exit status:
// 0 done, 1 the file cannot be read, holds a dump or holds no log line at all (then nothing is
// written), 4 the output cannot be written.
int ConvertLogFile(const std::string& path, std::FILE* out, std::FILE* messages);

} // namespace kelolog
