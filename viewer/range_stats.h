#pragma once

// What the visible stretch of a trace holds: count, extremes, mean and standard deviation from
// the pyramid, and the time spent above and below a limit band when one is set.

#include "acquisition/limits.h"
#include "viewer/run_model.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace viewer {

struct RangeStats {
    std::uint64_t count = 0; // samples that are numbers
    double min = 0, max = 0, mean = 0;
    double stddev = 0; // of a sample (n - 1); 0 for fewer than two
    // Time from a sample above (below) the band, in base units, to the next sample joined
    // to it.
    double secondsOver = 0, secondsUnder = 0;
};

// The samples [first, last) of the trace whose times lie within [t0, t1].
std::pair<std::size_t, std::size_t> IndexRange(const Trace& trace, double t0, double t1);
// Sample i follows sample i - 1 without a pause, a stop or another function between.
bool Joined(const Trace& trace, std::size_t i, double gapSeconds);

RangeStats StatsOf(const Trace& trace, double t0, double t1, double gapSeconds,
                   const std::optional<::LimitBand>& band = std::nullopt);

} // namespace viewer
