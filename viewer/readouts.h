#pragma once

// The texts under the viewer's plot: the two cursors with their differences, and the
// statistics of the visible range of each shown trace.

#include "viewer/range_stats.h"
#include "viewer/run_model.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

// The value of the sample nearest to t, when one lies within the gap of it.
std::optional<double> ValueAt(const Trace& trace, double t, double gapSeconds);

// "A 09:05:07.250   B 09:06:07.250   Δt 1 min 00.0 s", then a line a shown trace:
// "DCV   A 1.2340 V   B 1.2400 V   Δ 6.0000 mV". Empty without cursor A.
std::string CursorText(const RunModel& model, const std::vector<bool>& shown,
                       std::optional<double> a, std::optional<double> b);

using BandOf = std::function<std::optional<::LimitBand>(const std::string& function)>;
// A line a shown trace: "DCV   n 240   min …   max …   mean …   σ …" and, with a band, the
// time over and under it.
std::string StatsText(const RunModel& model, const std::vector<bool>& shown, double t0, double t1,
                      const BandOf& band);

} // namespace viewer
