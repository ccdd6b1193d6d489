#pragma once

// The samples of a run as the viewer keeps them: one trace for each function (and the base
// unit it is measured in), its samples in time order, 16 bytes each.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace viewer {

struct ViewSample {
    // Seconds: since 1970 (UTC) for a recording, since the first day's midnight for a log file.
    double time;
    // In the base unit (1.234 mV is 0.001234); NaN when over range or no number.
    float value;
    // The row's line in the file (0 is a recording's header): what an export reads back.
    std::uint32_t row;
};
static_assert(sizeof(ViewSample) == 16, "a day of samples at 250 ms stays within 6 MB");

} // namespace viewer
