#pragma once

// The visible range of a run as CSV rows with a recording's columns: a recording's own rows as
// they stand, a log file's records as the log's CSV.

#include "viewer/run_model.h"

#include <string>
#include <string_view>
#include <vector>

namespace viewer {

// The file lines (or records) of the shown traces' samples within [t0, t1], in file order.
std::vector<std::uint32_t> RowsWithin(const RunModel& model, const std::vector<bool>& shown,
                                      double t0, double t1);

// The CSV of those rows, read from the file's bytes.
std::string CsvOfRows(const RunModel& model, std::string_view file,
                      const std::vector<std::uint32_t>& rows);

} // namespace viewer
